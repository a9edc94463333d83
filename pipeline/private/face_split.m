function split = face_split(dataDir, trainCount, seed)
%FACE_SPLIT  The sample faces split into training and held-out ones, and the calibration photographs.
%   SPLIT = FACE_SPLIT(DATADIR, TRAINCOUNT, SEED) reads the face and
%   non-face crops of DATADIR (LOAD_FACE_CROPS), orders the faces by
%   RANDPERM after rand('state', SEED), and returns a struct with
%     faces, nonfaces   the X x Y x N stacks as read
%     trainIdx          the first TRAINCOUNT faces of that order
%     testIdx           the rest of the order (the held-out faces)
%     background        the packaged photographs without faces that the
%                       template is calibrated on (grass, gravel, brick,
%                       coins, moon, page, text), as IMREAD gives them
%   so that the example pipeline, its benchmark and its development scenes
%   all learn from the same faces. FACE_SPLIT leaves rand in the state SEED
%   left it after the permutation.
%
%   See also RUN_PIPELINE, LOAD_FACE_CROPS, CROP_CELLS.
  [split.faces, split.nonfaces] = load_face_crops(dataDir);
  rand('state', seed); %#ok<RAND>
  order = randperm(size(split.faces, 3));
  split.trainIdx = order(1:trainCount);
  split.testIdx = order(trainCount + 1:end);
  names = {'grass.png', 'gravel.png', 'brick.png', 'coins.png', 'moon.png', 'page.png', 'text.png'};
  state = warning('off', 'all');             % colour-profile chatter of the PNG reader
  split.background = cellfun(@(f) imread(fullfile(dataDir, f)), names, 'UniformOutput', false);
  warning(state);
end
