function img = load_photo(dataDir, name, shrink)
%LOAD_PHOTO  One sample photograph as a grey double image in [0, 1].
%   IMG = LOAD_PHOTO(DIR, NAME) reads DIR/NAME (a PNG or JPEG), averages
%   colour channels to grey and scales to [0, 1].
%   IMG = LOAD_PHOTO(DIR, NAME, SHRINK) also shrinks it by the integer
%   factor SHRINK, averaging SHRINK x SHRINK blocks.
%
%   See also DEFAULT_DATA_DIR, RESIZE_IMAGE.
  file_name = fullfile(dataDir, name);
  if ~exist(file_name, 'file')
    error('load_photo:noData', 'load_photo: %s not found', file_name);
  end
  state = warning('off', 'all');            % colour-profile chatter of the PNG reader
  raw = imread(file_name);
  warning(state);
  top = double(intmax(class(raw)));
  if isfloat(raw)
    top = 1;
  end
  img = double(raw) / top;
  if size(img, 3) >= 3
    img = mean(img(:, :, 1:3), 3);
  elseif size(img, 3) == 2                   % grey + alpha
    img = img(:, :, 1);
  end
  if nargin > 2 && shrink > 1
    [r, c] = size(img);
    r = floor(r / shrink) * shrink;
    c = floor(c / shrink) * shrink;
    img = img(1:r, 1:c);
    img = reshape(mean(reshape(img, shrink, []), 1), r / shrink, c);
    img = reshape(mean(reshape(img', shrink, []), 1), c / shrink, r / shrink)';
  end
end
