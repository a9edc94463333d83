function dets = template_detect_files(model, files, varargin)
%TEMPLATE_DETECT_FILES  TEMPLATE_DETECT on many image files, in parallel where it can.
%   DETS = TEMPLATE_DETECT_FILES(MODEL, FILES) reads each file of FILES (a
%   cell array of names, or one name) with imread and returns a cell array
%   of the same shape, DETS{k} the detection matrix of FILES{k} as
%   TEMPLATE_DETECT returns it.
%
%   DETS = TEMPLATE_DETECT_FILES(MODEL, FILES, 'jobs', N, 'name', value, ...)
%   runs up to N files at once (default 1): in Octave with parcellfun of
%   the octave-parallel package (Debian's octave-parallel) when it is
%   installed, in MATLAB with parfor when a parallel pool is open;
%   otherwise one file after another, with a one-line note on the standard
%   error. Every other option goes to TEMPLATE_DETECT.
%
%   Example:
%     files = dir('photos/*.jpg');
%     dets = template_detect_files(model, fullfile('photos', {files.name}), 'jobs', 4);
%
%   Errors (template_detect_files:<reason>): badFiles (not names), badOption,
%   unreadable (a file imread cannot read), and those of TEMPLATE_DETECT.
%
%   See also TEMPLATE_DETECT, scripts/detect.sh.
  caller = 'template_detect_files';
  if ischar(files)
    files = {files};
  end
  if ~iscell(files) || ~all(cellfun(@(f) ischar(f) && ~isempty(f), files(:)))
    error('template_detect_files:badFiles', 'template_detect_files: FILES must be a cell array of file names');
  end
  template_check_model(model, caller);
  jobs = 1;
  rest = {};
  for k = 1:2:numel(varargin)
    if ischar(varargin{k}) && strcmpi(varargin{k}, 'jobs') && k < numel(varargin)
      jobs = varargin{k + 1};
    else
      rest = [rest, varargin(k:min(k + 1, end))]; %#ok<AGROW>
    end
  end
  if ~(isnumeric(jobs) && isscalar(jobs) && isreal(jobs) && jobs >= 1 && jobs == round(jobs))
    error('template_detect_files:badOption', 'template_detect_files: option ''jobs'' must be a whole number >= 1');
  end
  one = @(f) template_detect(model, read_image(f), rest{:});
  dets = cell(size(files));
  octave = exist('OCTAVE_VERSION', 'builtin') ~= 0;
  if jobs > 1 && octave && parallel_package()
    dets = parcellfun(jobs, one, files, 'UniformOutput', false, 'VerboseLevel', 0);
    dets = reshape(dets, size(files));
    return;
  end
  if jobs > 1 && ~octave && ~isempty(gcp('nocreate'))
    parfor k = 1:numel(files)
      dets{k} = one(files{k});
    end
    return;
  end
  if jobs > 1
    if octave
      fprintf(2, 'template_detect_files: octave-parallel is not installed; the files run one after another\n');
    else
      fprintf(2, 'template_detect_files: no parallel pool is open (parpool); the files run one after another\n');
    end
  end
  for k = 1:numel(files)
    dets{k} = one(files{k});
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

function img = read_image(file)
  try
    state = warning('off', 'all');
    [img, map] = imread(file);
    warning(state);
  catch err
    error('template_detect_files:unreadable', 'template_detect_files: cannot read %s: %s', file, err.message);
  end
  if ~isempty(map)
    img = ind2rgb(img, map);
  end
  if ndims(img) == 3 && size(img, 3) == 4
    img = img(:, :, 1:3);
  elseif ndims(img) == 3 && size(img, 3) == 2
    img = img(:, :, 1);
  end
  if islogical(img)
    img = double(img);
  end
end
