function names = plugin_names()
%PLUGIN_NAMES  The plug-ins, sorted: one for each plugins/<name>.sources of
%   the repository, the list every build reads.
  root = fileparts(fileparts(fileparts(mfilename('fullpath'))));
  lists = dir(fullfile(root, 'plugins', '*.sources'));
  names = sort(regexprep({lists.name}, '\.sources$', ''));
end
