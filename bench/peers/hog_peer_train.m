function file = hog_peer_train(exe, examples, background, folder, varargin)
%HOG_PEER_TRAIN  Trains the dlib HOG peer on examples and object-free photographs.
%   FILE = HOG_PEER_TRAIN(EXE, EXAMPLES, BACKGROUND, FOLDER, 'name', value, ...)
%   writes the training images into FOLDER and runs EXE train (hog_peer.cpp);
%   FILE is the detector it saved there. EXAMPLES is a cell of aligned crops
%   of the object (grey doubles in [0, 1], one size), the very ones
%   TEMPLATE_LEARN gets; their mirror images are added, as TEMPLATE_LEARN
%   adds them. BACKGROUND is a cell of photographs without the object
%   (TEMPLATE_LEARN's 'background'), each a negative image at its own size.
%
%   How the crops are shown to dlib: dlib's recipe learns from whole
%   images with the objects' boxes, and its windows include a cell of
%   context around the box, so each crop is shown inside a context of its
%   own: a piece of one of the background photographs (in turn, at a
%   random place), twice the crop's size, with the crop blended into its
%   middle as BLEND_SCENE blends examples into scenes (the crop takes the
%   piece's local brightness and contrast, its outer sixth fades out), at
%   its own size and upright; the box is the crop's. TEMPLATE_LEARN blends
%   the same examples into the same photographs to choose its threshold.
%   'presentation', 'border' shows each crop instead in the middle of an
%   image twice its size whose border repeats the crop's outermost pixels
%   (no context: the detector then learns the streaks of that border as
%   part of the object, and scores real objects below its threshold).
%
%   Options (passed on to EXE train): 'C' (5), 'epsilon' (0.01), 'threads'
%   (4: training only; detection is single-threaded), 'windowArea' (6400,
%   80 x 80), 'upsampleLimit' (2); and 'presentation' ('context' or
%   'border', above), 'seed' (1: the places of the context pieces).
  opts = struct('C', 5, 'epsilon', 0.01, 'threads', 4, 'windowArea', 80 * 80, 'upsampleLimit', 2, ...
                'presentation', 'context', 'seed', 1);
  for k = 1:2:numel(varargin)
    opts.(varargin{k}) = varargin{k + 1};
  end
  if ~exist(folder, 'dir')
    mkdir(folder);
  end
  all = [examples, cellfun(@fliplr, examples, 'UniformOutput', false)];
  list = fullfile(folder, 'train.txt');
  fid = fopen(list, 'w');
  grey = cellfun(@(b) double(peer_gray_uint8(b)) / 255, background, 'UniformOutput', false);
  state = rand('state'); %#ok<RAND>
  rand('state', opts.seed); %#ok<RAND>
  for k = 1:numel(all)
    crop = double(all{k});
    [X, Y] = size(crop);
    px = floor(X / 2); py = floor(Y / 2);
    if strcmp(opts.presentation, 'border')
      rows = min(max((1:X + 2 * px) - px, 1), X);
      cols = min(max((1:Y + 2 * py) - py, 1), Y);
      picture = crop(rows, cols);
    else
      photo = grey{mod(k - 1, numel(grey)) + 1};
      r0 = floor(rand() * (size(photo, 1) - X - 2 * px + 1));
      c0 = floor(rand() * (size(photo, 2) - Y - 2 * py + 1));
      picture = photo(r0 + (1:X + 2 * px), c0 + (1:Y + 2 * py));
      inner = picture(px + (1:X), py + (1:Y));
      [u, v] = ndgrid(((1:X) - 0.5) / X - 0.5, ((1:Y) - 0.5) / Y - 0.5);
      ramp = @(w) min(1, max(0, (0.5 - abs(w)) * 6));
      alpha = (0.5 - 0.5 * cos(pi * ramp(u))) .* (0.5 - 0.5 * cos(pi * ramp(v)));
      value = (crop - mean(crop(:))) / max(std(crop(:)), eps) * max(std(inner(:)), 0.1) + mean(inner(:));
      picture(px + (1:X), py + (1:Y)) = alpha .* value + (1 - alpha) .* inner;
    end
    name = fullfile(folder, sprintf('example%03d.png', k));
    imwrite(uint8(round(255 * min(1, max(0, picture)))), name);
    fprintf(fid, '%s %g %g %g %g\n', name, py + 0.5, px + 0.5, Y, X);
  end
  rand('state', state); %#ok<RAND>
  for k = 1:numel(background)
    name = fullfile(folder, sprintf('background%02d.png', k));
    imwrite(peer_gray_uint8(background{k}), name);
    fprintf(fid, '%s\n', name);
  end
  fclose(fid);
  file = fullfile(folder, 'hog_peer.svm');
  command = sprintf('"%s" train "%s" "%s" --C %g --epsilon %g --threads %d --window-area %g --upsample-limit %d 2>&1', ...
                    exe, list, file, opts.C, opts.epsilon, opts.threads, opts.windowArea, opts.upsampleLimit);
  [status, out] = system(command);
  if status ~= 0
    error('hog_peer:train', 'hog_peer: training failed:\n%s', out);
  end
  lines = strsplit(strtrim(out), char(10));
  printf('%s\n', lines{end - 1:end});
end
