-- Neovim's own client against veltro-lsp: open a file, get its findings, hover on one, apply
-- the action that suppresses it, edit the buffer (unsaved) and get the findings of the new text. SERVER and FIXTURE are set by the caller.
local function fail(message)
  io.stderr:write('neovim test: ' .. message .. '\n')
  vim.cmd('cquit 1')
end

-- The diagnostics of the buffer as {code = lines}.
local function findings(buf)
  local found = {}
  for _, d in ipairs(vim.diagnostic.get(buf)) do
    local code = d.code or (d.user_data and d.user_data.lsp and d.user_data.lsp.code)
    if code then
      found[code] = found[code] or {}
      table.insert(found[code], d.lnum)
    end
  end
  return found
end

local function has(found, code, line)
  for _, l in ipairs(found[code] or {}) do
    if l == line then return true end
  end
  return false
end

local function run()
  local path = vim.fn.tempname() .. '.c'
  vim.fn.writefile(vim.fn.readfile(FIXTURE), path)
  vim.cmd('edit ' .. vim.fn.fnameescape(path))
  local buf = vim.api.nvim_get_current_buf()

  local exit_code
  local client = vim.lsp.start_client({
    name = 'veltro',
    cmd = { SERVER },
    root_dir = vim.fn.fnamemodify(path, ':h'),
    flags = { debounce_text_changes = 50 },
    on_exit = function(code) exit_code = code end,
  })
  if not client then return fail('the server did not start') end
  vim.lsp.buf_attach_client(buf, client)

  -- gets on line 4, a switch without default on line 5 (0-based 3 and 4).
  if not vim.wait(60000, function() local f = findings(buf) return has(f, 164, 3) and has(f, 62, 4) end, 50) then
    return fail('no findings for the opened file: ' .. vim.inspect(vim.diagnostic.get(buf)))
  end
  local link
  for _, d in ipairs(vim.diagnostic.get(buf)) do
    if d.code == 164 then link = d.user_data.lsp.codeDescription.href end
  end
  if not (link and link:match('^file://.*/help/index%.html#item%-164$')) then
    return fail('no help link: ' .. tostring(link))
  end

  -- Hover on the finding's line tells about its item.
  local position = { textDocument = { uri = vim.uri_from_bufnr(buf) }, position = { line = 3, character = 4 } }
  local hovers = vim.lsp.buf_request_sync(buf, 'textDocument/hover', position, 60000) or {}
  local hover = hovers[client] and hovers[client].result
  if not (hover and hover.contents.value:find('fgets', 1, true)) then
    return fail('no hover on the finding: ' .. vim.inspect(hovers))
  end

  -- The line's suppression, applied as Neovim applies a code action's edit: gets is no more
  -- reported, the switch still is.
  local range = { start = { line = 3, character = 0 }, ['end'] = { line = 3, character = 0 } }
  local actions = vim.lsp.buf_request_sync(buf, 'textDocument/codeAction',
    { textDocument = position.textDocument, range = range, context = { diagnostics = {} } }, 60000) or {}
  local suppress
  for _, action in ipairs((actions[client] and actions[client].result) or {}) do
    if action.title == 'この行の指摘を抑止' then suppress = action end
  end
  if not suppress then return fail('no suppression action: ' .. vim.inspect(actions)) end
  vim.lsp.util.apply_workspace_edit(suppress.edit, 'utf-16')
  if not vim.api.nvim_buf_get_lines(buf, 3, 4, false)[1]:find('veltro%-ignore [%d,]*164') then
    return fail('the edit was not applied: ' .. vim.inspect(vim.api.nvim_buf_get_lines(buf, 0, -1, false)))
  end
  if not vim.wait(60000, function() local f = findings(buf) return not f[164] and has(f, 62, 4) end, 50) then
    return fail('the suppressed finding stayed: ' .. vim.inspect(vim.diagnostic.get(buf)))
  end

  -- gets goes, "+= 1" comes: the findings follow the unsaved buffer.
  vim.api.nvim_buf_set_lines(buf, 3, 4, false, { '    char b[8]; int n = 0; n += 1;' })
  if not vim.wait(60000, function() local f = findings(buf) return not f[164] and has(f, 33, 3) and has(f, 62, 4) end, 50) then
    return fail('the findings did not follow the edit: ' .. vim.inspect(vim.diagnostic.get(buf)))
  end

  vim.lsp.stop_client(client)
  if not vim.wait(60000, function() return exit_code ~= nil end, 50) then
    return fail('the server did not stop')
  end
  if exit_code ~= 0 then return fail('the server exited with ' .. exit_code) end
  vim.cmd('qall!')
end

local ok, err = pcall(run)
if not ok then fail(tostring(err)) end
