// Starts veltro-lsp for C files; a baseline set in the settings goes to the server at start.
const vscode = require('vscode');
const { LanguageClient } = require('vscode-languageclient/node');

let client;

function activate(context) {
  const settings = vscode.workspace.getConfiguration('veltro');
  const baseline = settings.get('baseline');
  // The command and its arguments go to the system as they are, never through a shell.
  const server = { command: settings.get('serverPath') || 'veltro-lsp', args: [] };
  client = new LanguageClient('veltro', 'Veltro', { run: server, debug: server }, {
    documentSelector: [{ scheme: 'file', language: 'c' }, { scheme: 'untitled', language: 'c' }],
    initializationOptions: baseline ? { baseline } : {},
    synchronize: { fileEvents: vscode.workspace.createFileSystemWatcher('**/veltro.ini') },
  });
  context.subscriptions.push({ dispose: () => client && client.stop() });
  return client.start();
}

function deactivate() {
  return client ? client.stop() : undefined;
}

module.exports = { activate, deactivate };
