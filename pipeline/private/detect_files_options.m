function table = detect_files_options()
%DETECT_FILES_OPTIONS  TEMPLATE_DETECT_FILES' own options: {name, default, kind, low, high}.
%   One row per option, in the order of its help; the kinds are
%   CHECKED_OPTIONS'. Every other option goes on to TEMPLATE_DETECT.
  table = {
    'jobs', 1, 'integer', 1, Inf};
end
