function r = dev_scenes(split, photographs, learnOptions, detectOptions)
%DEV_SCENES  Average precision on development scenes, which the test scenes never see.
%   R = DEV_SCENES(SPLIT, PHOTOGRAPHS, LEARNOPTIONS, DETECTOPTIONS) learns a
%   face template from 40 of the main job's 50 training faces and detects
%   the other 10, blended into photographs outside the main job's test
%   scenes (three scenes per photograph, three faces each), as
%   RUN_PIPELINE does its test scenes. SPLIT (1, 2 or 3) picks which 10 are
%   held out (faces 41-50, 31-40 or 21-30 of the training order);
%   PHOTOGRAPHS is 'quiet' (retina, clock, cells, microaneurysms, phantom,
%   horse) or 'busy' (grass, gravel, brick, coins, page, color.png, five of
%   them the calibration's). LEARNOPTIONS and DETECTOPTIONS are cells of
%   TEMPLATE_LEARN and TEMPLATE_DETECT options (LEARNOPTIONS may instead be
%   a model learned on the same split). Prints and returns the
%   average precision at IoU >= 0.5, and precision, recall and F2 at the
%   model's threshold. This is where the detector's design is compared;
%   the main job's scenes are for its final figures only.
%
%   Example (from the repository root):
%     addpath build/mex pipeline bench
%     dev_scenes(1, 'quiet', {}, {'appearance', 0})
%
%   See also RUN_PIPELINE, BLEND_SCENE, MATCH_DETECTIONS.
  if nargin < 3, learnOptions = {}; end
  if nargin < 4, detectOptions = {}; end
  here = fileparts(mfilename('fullpath'));
  addpath(fullfile(here, '..', 'pipeline'), fullfile(here, '..', 'pipeline', 'private'));
  d = default_data_dir();
  faces = face_split(d, 50, 1);                        % the main job's training faces
  held = faces.trainIdx(50 - 10 * split + (1:10));
  learned = setdiff(faces.trainIdx, held, 'stable');
  crops = @(idx) crop_cells(faces.faces, idx);
  if isstruct(learnOptions)
    model = learnOptions;                              % a model learned before, on this split
  else
    model = template_learn(crops(learned), 'background', faces.background, learnOptions{:});
  end
  switch photographs
    case 'quiet'
      names = {'retina.jpg', 'clock_motion.png', 'cell.png', 'microaneurysms.png', 'phantom.png', 'horse.png'};
      seed = 100 + split;
    case 'busy'
      names = {'grass.png', 'gravel.png', 'brick.png', 'coins.png', 'page.png', 'color.png'};
      seed = 110 + split;
    otherwise
      error('dev_scenes:badPhotographs', 'dev_scenes: PHOTOGRAPHS must be ''quiet'' or ''busy''');
  end
  rand('state', seed); %#ok<RAND>
  dets = {};
  truth = {};
  for pass = 1:3
    for k = 1:numel(names)
      [scene, truth{end + 1}] = blend_scene(load_photo(d, names{k}), crops(held), 3, model.size(1), 480); %#ok<AGROW>
      scene = double(uint8(round(scene * 255))) / 255;          % as the main job's PNG files hold it
      dets{end + 1} = template_detect(model, scene, 'rotations', [-1 0 1] * pi / model.O, ...
                                      'threshold', -Inf, detectOptions{:}); %#ok<AGROW>
    end
  end
  [score, hit, total] = match_detections(dets, truth);
  above = score > model.threshold;
  precision = sum(hit(above)) / max(1, sum(above));
  recall = sum(hit(above)) / max(1, total);
  ap = average_precision(score, hit, total);
  f2 = 5 * precision * recall / max(4 * precision + recall, eps);
  printf('split %d, %s photographs, %d faces: AP %.3f; at the threshold %.2f precision %.2f, recall %.2f, F2 %.3f\n', ...
         split, photographs, total, ap, model.threshold, precision, recall, f2);
  for below = [1 2 3 4 6]
    above = score > model.threshold - below;
    printf('  at the threshold - %g: precision %.2f, recall %.2f\n', below, sum(hit(above)) / max(1, sum(above)), sum(hit(above)) / max(1, total));
  end
  r = struct('ap', ap, 'precision', precision, 'recall', recall, 'f2', f2, 'model', model, 'score', score, 'hit', hit, 'total', total);
end
