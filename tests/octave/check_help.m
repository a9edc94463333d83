function check_help(name, call)
%CHECK_HELP  help NAME prints the plug-in's help text: its call line, which
%   starts with CALL, and its See also line.
  text = evalc(['help ' name]);
  if isempty(strfind(text, call)) || isempty(strfind(text, 'See also'))
    error('help %s did not print the help text', name);
  end
end
