function [weight, offset, fit] = element_weights(model, bank, train, photographs, options)
%ELEMENT_WEIGHTS  Element weights fitted against hard negatives of background photographs.
%   [WEIGHT, OFFSET, FIT] = ELEMENT_WEIGHTS(MODEL, BANK, TRAIN,
%   PHOTOGRAPHS, OPTIONS) refits the weights and offsets of MODEL's K
%   elements (those of the pursuit) so that the template's score separates
%   objects from the background windows that score highest. MODEL is the
%   model as TEMPLATE_LEARN has made it so far, BANK its filter bank, TRAIN
%   the training images at the working size (with their mirror images),
%   and PHOTOGRAPHS a cell of grey background photographs without the
%   object.
%
%   The numbers fitted are each element's pooled response at a window's
%   reference position (WINDOW_ELEMENTS); the correlation with the mean
%   example is left to the calibration that follows. Mining scenes are
%   made as the validation scenes are (BLEND_SCENE: three examples blended
%   into each photograph OPTIONS.validationScenes times, from the seed
%   OPTIONS.seed + 3) and searched by the template's own score
%   (TEMPLATE_DETECT at its default scales, at angle 0 and one orientation
%   step either way; all the scenes of a round in one go, DETECT_SCENES).
%   Of each scene's best 400 windows after suppression, those that find
%   an example are positives, the others negatives, less
%   the windows whose grey levels vary by less than OPTIONS.minContrast.
%   The positives are the examples as the search meets them (resampled
%   between the pyramid's steps, turned, taking the photograph's
%   contrast), not the training images themselves, which sit at the
%   working size, upright and centred, and would outnumber them. Each of
%   OPTIONS.elementRounds rounds mines the scenes with the weights of the
%   round before, adds what it finds, and refits on everything found so
%   far (ELEMENT_FIT, drawn towards the pursuit's weights: the few dozen
%   examples found cannot pin down 60 free weights). The scenes' equalized
%   levels that the first round reads (WINDOW_ELEMENTS) are kept for the
%   rounds after it, as many as fit in the bytes kept_level_bytes() sets;
%   the others are made again.
%
%   WEIGHT and OFFSET (K x 1) are those of ELEMENT_FIT (the pursuit's if it
%   fits nothing). FIT records each round's positives and negatives
%   (counts) and the scale of the last fit.
%
%   See also TEMPLATE_LEARN, WINDOW_ELEMENTS, LOGISTIC_FIT.
  K = model.K;
  windows = 400;                               % best windows of each mining scene
  ridge = 0.3;                                 % the draw towards the pursuit's weights
  % Angle 0 and one orientation step either way: turned windows of the
  % background outscore upright ones often enough to be mined as well.
  angles = [-1 0 1] * pi / model.O;
  positives = zeros(0, K);
  negatives = zeros(0, K);
  weight = model.weight(:);
  offset = model.offset(:);
  fit = struct('positives', zeros(1, options.elementRounds), 'negatives', zeros(1, options.elementRounds), 'scale', NaN);
  [scenes, truth] = blended_scenes(photographs, train, options.validationScenes, model, options.seed + 3);
  % The scenes' equalized levels do not change with the weights: those the
  % first round makes are kept for the next rounds, up to a bounded size.
  levels = cell(1, numel(scenes));
  room = kept_level_bytes();
  for pass = 1:options.elementRounds
    current = model;
    current.weight = weight;
    current.offset = offset;
    [found, measured] = detect_scenes(current, scenes, 'threshold', -Inf, 'maxDetections', windows, 'rotations', angles);
    for k = 1:numel(scenes)
      dets = found{k};
      [~, hit] = match_detections({dets}, truth(k));
      keep = measured{k}(:, 3) >= options.minContrast;   % the window's spread of grey levels
      hit = hit(keep);
      if pass < options.elementRounds
        [F, levels{k}, room] = window_elements(current, bank, scenes{k}, dets(keep, :), levels{k}, room);
      else
        F = window_elements(current, bank, scenes{k}, dets(keep, :), levels{k}, 0);  % none kept for later
      end
      positives = [positives; F(hit, :)]; %#ok<AGROW>
      negatives = [negatives; F(~hit, :)]; %#ok<AGROW>
    end
    [fitted, fittedOffset, scale] = element_fit(positives, negatives, model.weight, model.offset, ridge);
    if isempty(fitted)
      break;                                   % nothing found, or the pursuit's score ranks it backwards
    end
    weight = fitted;
    offset = fittedOffset;
    fit.positives(pass) = size(positives, 1);
    fit.negatives(pass) = size(negatives, 1);
    fit.scale = scale;
  end
end

function n = kept_level_bytes()
  n = 2 ^ 29;                                  % 512 MB: about a half of the main job's mining levels
end
