function q = shell_quoted(text)
%SHELL_QUOTED  TEXT as one word of a POSIX shell's command line.
%   Q = SHELL_QUOTED(TEXT) wraps TEXT in single quotes, each single quote
%   inside written as '\'', so that the shell passes it as it stands:
%   spaces, $, backquotes and double quotes in a path run nothing.
  q = ['''' strrep(text, '''', '''\''''') ''''];
end

%!assert(shell_quoted('a b'), '''a b''')
%!test
%! name = 'it''s $(echo no) "x" `y`';
%! [status, out] = system(['printf %s ' shell_quoted(name)]);
%! assert(status, 0);
%! assert(out, name);
