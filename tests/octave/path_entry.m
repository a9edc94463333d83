function entry = path_entry(folder)
%PATH_ENTRY  The entry of the path that names FOLDER, as written there.
%   ENTRY = PATH_ENTRY(FOLDER) is FOLDER as the path holds it (it may be
%   relative there), so that RMPATH and ADDPATH can take it off and put it
%   back; FOLDER itself when no entry names it.
  entries = strsplit(path(), pathsep());
  entry = folder;
  for k = 1:numel(entries)
    if strcmp(canonicalize_file_name(entries{k}), canonicalize_file_name(folder))
      entry = entries{k};
      return;
    end
  end
end
