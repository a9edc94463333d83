function [faces, nonfaces] = load_face_crops(dataDir)
%LOAD_FACE_CROPS  The 25 x 25 face and non-face crops of the sample data.
%   [FACES, NONFACES] = LOAD_FACE_CROPS(DIR) reads DIR/lfw_subset.npy, a
%   200 x 25 x 25 array of grey crops in [0, 1] whose first 100 are
%   frontal faces and whose last 100 are crops of other things, and returns
%   them as 25 x 25 x 100 double arrays, each crop upright (x down the
%   rows, y along the columns). DIR defaults to DEFAULT_DATA_DIR.
%
%   See also READ_NPY, DEFAULT_DATA_DIR.
  if nargin < 1 || isempty(dataDir)
    dataDir = default_data_dir();
  end
  file_name = fullfile(dataDir, 'lfw_subset.npy');
  if ~exist(file_name, 'file')
    error('load_face_crops:noData', ...
          'load_face_crops: %s not found; install the package listed in scripts/packages/main-data.txt (bash scripts/install_deps.sh) or pass the data folder', ...
          file_name);
  end
  A = double(read_npy(file_name));
  if ndims(A) ~= 3 || size(A, 1) < 2
    error('load_face_crops:badData', 'load_face_crops: %s is not a stack of crops', file_name);
  end
  A = permute(A, [2 3 1]);                 % rows x columns x count
  half = floor(size(A, 3) / 2);
  faces = A(:, :, 1:half);
  nonfaces = A(:, :, half + 1:end);
end
