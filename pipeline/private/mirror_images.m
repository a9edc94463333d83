function M = mirror_images(images)
%MIRROR_IMAGES  Left-right mirrored copies of images, with MIRROR_COLUMNS.
%   M = MIRROR_IMAGES(IMAGES) takes a cell array of real images (or an
%   X x Y x N array) and returns a cell array of the same shape holding
%   each image with its columns in reverse order, as single. A face seen
%   from the front stays a face when mirrored, so mirrored training faces
%   double a training set at no cost.
%
%   See also MIRROR_COLUMNS.
  if ~iscell(images)
    images = num2cell(images, [1 2]);
  end
  M = cell(size(images));
  for k = 1:numel(images)
    source = single(images{k});
    [rows, cols] = size(source);
    mirrored = zeros(rows, cols, 'single');
    mirror_columns(mirrored, source, rows, cols);
    M{k} = mirrored;
  end
end
