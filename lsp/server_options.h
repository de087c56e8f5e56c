// veltro-lsp's command line, parsed with the runner's option table (option_table.h); --timeout
// takes what veltro-check's does.
#ifndef VELTRO_LSP_SERVER_OPTIONS_H
#define VELTRO_LSP_SERVER_OPTIONS_H

#include "server.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

struct ServerOptions {
    ServerOptions();
    QString settingsFile;  // empty: found as veltro-check finds it
    ServerSettings server;
    bool stdio = false;  // named by some clients; standard input and output is the only channel
    bool help = false;
    bool version = false;
};

// Fills *options from the arguments (without the program name); false with *error set on the
// first one that is wrong.
bool ParseServerOptions(const QStringList& args, ServerOptions* options, QString* error);

// The text of --help.
QByteArray ServerUsageText();

#endif
