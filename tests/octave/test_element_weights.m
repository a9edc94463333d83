function tests = test_element_weights()
%TEST_ELEMENT_WEIGHTS  The element weights fitted against background windows:
%   the fit on responses where the pursuit's weights cannot tell objects
%   from background, its draw towards those weights, and the elements'
%   pooled responses read in detected windows.
  here = fileparts(mfilename('fullpath'));
  addpath(fullfile(here, '..', '..', 'pipeline'), fullfile(here, '..', '..', 'pipeline', 'private'));
  tests = {@fit_weighs_the_elements_that_tell_the_classes_apart, @fit_keeps_the_prior_under_a_strong_ridge, ...
           @fit_refuses_a_prior_that_ranks_them_backwards, @window_elements_give_the_template_score, ...
           @window_elements_read_as_the_plain_walk, @kept_levels_read_as_levels_made_afresh, ...
           @learned_model_keeps_its_fitted_weights, @bad_rounds_give_their_error};
end

% ---------------------------------------------------------------- fixture

function [positives, negatives] = confusable_responses(seed)
  % Six elements of equal prior weight. Objects respond about 3 at every
  % element; the background responds about 4.4 at elements 1-3 and 1.5 at
  % elements 4-6, so the sum of the responses (the prior's score) is
  % nearly the same for both (18 against 17.7, each +-0.7), while elements
  % 4-6 alone tell them apart.
  rand('state', seed);
  positives = 3 + rand(80, 6) - 0.5;
  negatives = [4.4 + rand(400, 3) - 0.5, 1.5 + rand(400, 3) - 0.5];
end

function img = draw_square(img, cr, cc, side)
  % A bright square ring SIDE pixels across, centred on (CR, CC).
  [r, c] = ndgrid(1:size(img, 1), 1:size(img, 2));
  d = max(abs(r - cr), abs(c - cc));
  ring = d <= side / 2 & d >= side / 2 - 3;
  img(ring) = 0.9;
end

function model = ring_model(rounds)
  examples = arrayfun(@(k) draw_square(smooth_noise(40, 40, k), 20.5, 20.5, 26), 1:6, 'UniformOutput', false);
  background = arrayfun(@(s) smooth_noise(120, 120, 100 + s), 1:3, 'UniformOutput', false);
  model = template_learn(examples, 'elements', 10, 'halfSize', 3, 'positionShift', 1, 'workingSize', 40, ...
                         'background', background, 'backgroundPatches', 12, 'mirror', false, ...
                         'validationScenes', 1, 'elementRounds', rounds);
end

% ------------------------------------------------------------------ tests

function fit_weighs_the_elements_that_tell_the_classes_apart()
  [positives, negatives] = confusable_responses(1);
  prior = ones(6, 1);
  priorOffset = 0.5 * ones(6, 1);
  [weight, offset, scale] = element_fit(positives, negatives, prior, priorOffset, 0.05);
  score = @(F, w, c) F * w - sum(c);
  before = roc_auc(score(positives, prior, priorOffset), score(negatives, prior, priorOffset));
  after = roc_auc(score(positives, weight, offset), score(negatives, weight, offset));
  if ~(before < 0.7 && after > 0.99)
    error('AUC %.3f with the prior''s weights, %.3f with the fitted ones: want below 0.7 and above 0.99', before, after);
  end
  if ~(min(weight(4:6)) > max(weight(1:3)) && isequal(size(weight), [6 1]) && isequal(size(offset), [6 1]) && scale ~= 0)
    error('fitted weights %s: elements 4-6 should weigh more than 1-3', mat2str(weight', 3));
  end
  % The score is the fit's log-odds over the scale: above 0 for most
  % objects, below for most background.
  if ~(mean(score(positives, weight, offset) > 0) > 0.9 && mean(score(negatives, weight, offset) < 0) > 0.9)
    error('the fitted score does not change sign between the classes');
  end
end

function fit_keeps_the_prior_under_a_strong_ridge()
  % Drawn hard towards the prior, the weights are the prior's, whatever
  % its own scale: the fit's units are those of the prior.
  [positives, negatives] = confusable_responses(2);
  priors = {[1; 2; 3; 1; 2; 3], [0.1; 0.1; 0.1; 0.3; 0.3; 0.3]};
  for k = 1:numel(priors)
    prior = priors{k};
    weight = element_fit(positives, negatives, prior, zeros(6, 1), 1e8);
    if max(abs(weight - prior)) > 1e-4 * max(prior)
      error('under a ridge of 1e8 the weights are %s, the prior %s', mat2str(weight', 4), mat2str(prior', 4));
    end
  end
end

function fit_refuses_a_prior_that_ranks_them_backwards()
  % Nothing is fitted when the prior's score ranks the background higher
  % (elements 1-3 only, where the background responds more) or when a
  % class is empty.
  [positives, negatives] = confusable_responses(3);
  cases = {  % positives, negatives, prior
    positives, negatives, [1; 1; 1; 0; 0; 0];
    zeros(0, 6), negatives, ones(6, 1);
    positives, zeros(0, 6), ones(6, 1)};
  for k = 1:size(cases, 1)
    [weight, offset, scale] = element_fit(cases{k, 1}, cases{k, 2}, cases{k, 3}, zeros(6, 1), 0.05);
    if ~(isempty(weight) && isempty(offset) && ~(scale > 0))
      error('case %d gave weights %s (scale %g)', k, mat2str(weight', 3), scale);
    end
  end
end

function window_elements_give_the_template_score()
  % The weighted pooled responses that window_elements reads at each
  % detected window, less the offsets, are the template's own score of
  % that window at every scale and angle.
  model = ring_model(0);
  scene = draw_square(draw_square(smooth_noise(130, 150, 9), 50, 60, 40), 95, 110, 30);
  [dets, ~, found] = template_detect(model, scene, 'threshold', -Inf, 'maxDetections', 40, ...
                                     'rotations', [-pi / 8, 0, pi / 4], 'scales', [0.8 1 1.25]);
  bank = filter_bank(model.O, model.h, 'scales', model.filterScales, 'aspect', model.filterAspect, ...
                     'threshold', model.overlapThreshold);
  F = window_elements(model, bank, scene, dets);
  got = F * model.weight - sum(model.offset);
  if numel(unique(dets(:, 5))) < 3 || numel(unique(dets(:, 6))) < 3 || ...
     max(abs(got - found(:, 1))) > 1e-5 * max(1, max(abs(found(:, 1))))
    error('read scores differ from the template''s by up to %g', max(abs(got - found(:, 1))));
  end
end

function window_elements_read_as_the_plain_walk()
  % Windows at several scales and angles, some hanging over the scene's
  % edges so that turned elements fall outside the level: every pooled
  % response read, and every 0 outside, as the walk over one window and
  % one element at a time reads them.
  model = ring_model(0);
  scene = draw_square(smooth_noise(90, 110, 4), 45, 50, 30);
  bank = filter_bank(model.O, model.h, 'scales', model.filterScales, 'aspect', model.filterAspect, ...
                     'threshold', model.overlapThreshold);
  corners = [1 1; -20 -15; 70 50; 40 80; 95 -10; 30 30];
  cases = [0 1; pi / 8 1; -pi / 3 1.25; 0 0.8; pi / 4 0.8; 0 1.25];
  dets = zeros(0, 7);
  for c = 1:size(cases, 1)
    w = model.size * cases(c, 2);
    for b = 1:size(corners, 1)
      dets(end + 1, :) = [corners(b, :) + c, w(2), w(1), cases(c, :), c + b]; %#ok<AGROW>
    end
  end
  dets = dets([2:2:end, 1:2:end], :);            % the scales and angles interleaved
  want = ref_window_elements(model, bank, scene, dets);
  got = window_elements(model, bank, scene, dets);
  if ~isequal(size(got), size(want)) || ~isequal(bits(got), bits(want))
    error('window_elements differs from the plain walk in %d of %d readings', sum(got(:) ~= want(:)), numel(want));
  end
  if ~(any(want(:) == 0) && any(want(:) ~= 0))
    error('the fixture reads no element outside the level, or none inside');
  end
end

function kept_levels_read_as_levels_made_afresh()
  % A second reading of a scene with the levels the first one kept, by a
  % model of other weights and in other windows, reads what levels made
  % afresh give; room for the scene's own size keeps that level only.
  model = ring_model(0);
  scene = draw_square(smooth_noise(91, 113, 6), 40, 55, 30);   % levels of unequal row and column steps
  bank = filter_bank(model.O, model.h, 'scales', model.filterScales, 'aspect', model.filterAspect, ...
                     'threshold', model.overlapThreshold);
  first = [5 5 40 40 0 1 1; 30 20 50 50 pi / 8 1.25 2; 50 40 32 32 0 0.8 3];
  [~, levels, room] = window_elements(model, bank, scene, first, [], Inf);
  if numel(levels) ~= 3 || room ~= Inf
    error('kept %d levels, want the 3 read', numel(levels));
  end
  other = model;
  other.weight = flipud(model.weight);
  later = [12 9 40 40 pi / 8 1 1; 2 3 50 50 0 1.25 2; 60 60 32 32 -pi / 8 0.8 3; 44 30 40 40 0 1 4];
  want = window_elements(other, bank, scene, later);
  got = window_elements(other, bank, scene, later, levels, 0);
  if ~isequal(bits(got), bits(want))
    error('the kept levels read otherwise in %d of %d readings', sum(got(:) ~= want(:)), numel(want));
  end
  [~, one, left] = window_elements(model, bank, scene, first, [], ...
                                   4 * model.O * 91 * 113);
  if numel(one) ~= 1 || one.scale ~= 1 || left ~= 0
    error('room for the level at scale 1 kept %d (%g bytes left)', numel(one), left);
  end
end

function learned_model_keeps_its_fitted_weights()
  % With mining rounds the model's weights are the fit's (no longer the
  % pursuit's), its elements where the pursuit put them, and the threshold
  % of its own scores separates its training scores as before.
  plain = ring_model(0);
  fitted = ring_model(1);
  same = {'orientation', 'x', 'y', 'appearance'};
  for f = same
    if ~isequal(plain.(f{1}), fitted.(f{1}))
      error('the fitted model''s %s differs from the pursuit''s', f{1});
    end
  end
  if isequal(plain.weight, fitted.weight) || ~isfield(fitted, 'elementFit') || ~(fitted.elementFit.negatives(1) > 0) || ...
     ~(fitted.elementFit.positives(1) > 0) || ~(mean(fitted.trainScores > fitted.scoreThreshold) > 0.5)
    error('the fitted model keeps the pursuit''s weights or records no fit');
  end
end

function bad_rounds_give_their_error()
  % The count of rounds is checked before any work.
  for value = {-1, 1.5, 11, 'two', [1 2]}
    expect_error(@() template_learn({smooth_noise(40, 40, 1)}, 'elementRounds', value{1}), 'template_learn:badOption', 'elementRounds');
  end
end
