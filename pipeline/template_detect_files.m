function [dets, failures] = template_detect_files(model, files, varargin)
%TEMPLATE_DETECT_FILES  TEMPLATE_DETECT on many image files, in parallel where it can.
%   DETS = TEMPLATE_DETECT_FILES(MODEL, FILES) reads each file of FILES (a
%   cell array of names, or one name) with TEMPLATE_READ_IMAGE and returns
%   a cell array of the same shape, DETS{k} the detection matrix of
%   FILES{k} as TEMPLATE_DETECT returns it (0 x 7 when nothing is found).
%
%   A file that cannot be read, or whose detection raises an error, does
%   not stop the others: its DETS{k} is [] (0 x 0), and a line naming the
%   file, the error's identifier and its message goes to the standard
%   error. [DETS, FAILURES] = TEMPLATE_DETECT_FILES(...) also returns those
%   failures, a column struct array with fields file, identifier and
%   message, in the order of FILES (0 x 1 when every file succeeded).
%
%   DETS = TEMPLATE_DETECT_FILES(MODEL, FILES, 'name', value, ...) sets:
%     'jobs'   up to this many files at once (1): in Octave with
%              parcellfun of the octave-parallel package (Debian's
%              octave-parallel) when it is installed, in MATLAB with
%              parfor when a parallel pool is open; otherwise one file
%              after another, with a one-line note on the standard error.
%              The detections do not depend on it.
%   Every other option goes to TEMPLATE_DETECT, and is checked once before
%   any file is read.
%
%   Example:
%     files = dir('photos/*.jpg');
%     [dets, failed] = template_detect_files(model, fullfile('photos', {files.name}), 'jobs', 4);
%
%   Errors (template_detect_files:<reason>): badFiles (not names), badOption,
%   badModel, and the option errors of TEMPLATE_DETECT.
%
%   See also TEMPLATE_DETECT, TEMPLATE_DETECT_FILE, TEMPLATE_DETECT_BATCH.
  caller = 'template_detect_files';
  persistent noted;                          % the serial-run note once a session, not once a call
  if ischar(files)
    files = {files};
  end
  if ~iscell(files) || ~all(cellfun(@(f) ischar(f) && ~isempty(f), files(:)))
    error('template_detect_files:badFiles', 'template_detect_files: FILES must be a cell array of file names');
  end
  template_check_model(model, caller);
  table = detect_files_options();
  [own, rest] = split_options(table, varargin);
  opts = checked_options(caller, table, own);
  jobs = opts.jobs;
  % The options are checked once, on an image too small for any scale,
  % rather than failing again for every file.
  template_detect(model, 0, rest{:});

  % template_detect_file is a function of its own: parcellfun's workers
  % cannot call a subfunction of this file.
  one = @(f) template_detect_file(model, f, rest);
  n = numel(files);
  dets = cell(size(files));
  failed = cell(size(files));
  octave = exist('OCTAVE_VERSION', 'builtin') ~= 0;
  if jobs > 1 && n > 1 && octave && parallel_package()
    [dets(:), failed(:)] = parcellfun(min(jobs, n), one, files(:), 'UniformOutput', false, 'VerboseLevel', 0);
  elseif jobs > 1 && n > 1 && ~octave && ~isempty(gcp('nocreate'))
    parfor k = 1:n
      [dets{k}, failed{k}] = one(files{k});
    end
  else
    if jobs > 1 && n > 1 && isempty(noted)
      noted = true;
      if octave
        fprintf(2, 'template_detect_files: octave-parallel is not installed; the files run one after another\n');
      else
        fprintf(2, 'template_detect_files: no parallel pool is open (parpool); the files run one after another\n');
      end
    end
    for k = 1:n
      [dets{k}, failed{k}] = one(files{k});
    end
  end
  failed = failed(~cellfun(@isempty, failed));
  failures = vertcat(struct('file', {}, 'identifier', {}, 'message', {}), failed{:});
  failures = failures(:);
  for k = 1:numel(failures)
    identifier = failures(k).identifier;
    if isempty(identifier)
      identifier = '(no identifier)';
    end
    fprintf(2, 'template_detect_files: %s: %s: %s\n', failures(k).file, identifier, failures(k).message);
  end
end

function [own, rest] = split_options(table, args)
  % The name/value pairs of ARGS that name one of TABLE's options, and the
  % others, each in their order.
  own = {};
  rest = {};
  for k = 1:2:numel(args)
    if ischar(args{k}) && any(strcmpi(args{k}, table(:, 1))) && k < numel(args)
      own = [own, args(k:k + 1)]; %#ok<AGROW>
    else
      rest = [rest, args(k:min(k + 1, end))]; %#ok<AGROW>
    end
  end
end

function ok = parallel_package()
  ok = exist('parcellfun', 'file') ~= 0;
  if ~ok
    try
      pkg('load', 'parallel');
      ok = exist('parcellfun', 'file') ~= 0;
    catch
      ok = false;
    end
  end
end

%!error <cell array of file names> template_detect_files(struct(), 42)
%!error <MODEL> template_detect_files(struct(), {'a.png'})
%!shared model, file
%! [model, scene] = template_example();
%! file = [tempname() '.png'];
%! imwrite(uint8(round(scene * 255)), file);
%!test
%! [dets, failures] = template_detect_files(model, {file, 'no such file.png', file}, 'threshold', -Inf);
%! assert(size(dets), [1 3]);
%! assert(dets{2}, []);
%! assert(dets{3}, dets{1});
%! assert(dets{1}, template_detect(model, imread(file), 'threshold', -Inf));
%! assert(size(failures), [1 1]);
%! assert({failures.file, failures.identifier}, {'no such file.png', 'template_read_image:unreadable'});
%!test
%! assert(template_detect_files(model, {file, file}, 'jobs', 2), template_detect_files(model, {file, file}));
%! delete(file);
%!error <option 'jobs'> template_detect_files(model, {'a.png'}, 'jobs', 0)
%!error <threshold> template_detect_files(model, {'a.png'}, 'threshold', 'high')
