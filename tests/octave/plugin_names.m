function names = plugin_names()
%PLUGIN_NAMES  The plug-ins, sorted: one for each plugins/<name>.sources of
%   the repository, the list every build reads, less those of the list fftw
%   of plugins/build.lists (they link FFTW) that this build left out: they
%   count where they are built, on the path as plug-ins.
  root = fileparts(fileparts(fileparts(mfilename('fullpath'))));
  lists = dir(fullfile(root, 'plugins', '*.sources'));
  names = sort(regexprep({lists.name}, '\.sources$', ''));
  optional = regexp(fileread(fullfile(root, 'plugins', 'build.lists')), '(?m)^fftw[ \t]+([^#\r\n]*)', 'tokens');
  optional = strsplit(strtrim(strjoin(cellfun(@(t) t{1}, optional, 'UniformOutput', false), ' ')));
  left_out = optional(cellfun(@(name) exist(name) ~= 3, optional)); %#ok<EXIST>
  names = setdiff(names, left_out);
end
