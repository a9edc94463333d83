function template_check_model(model, caller)
%TEMPLATE_CHECK_MODEL  Fail unless MODEL is a template that TEMPLATE_LEARN made.
%   TEMPLATE_CHECK_MODEL(MODEL, CALLER) raises CALLER:badModel, naming the
%   first field that is missing or out of its range and saying what it
%   must be, unless MODEL is a scalar struct with every field that
%   detection and drawing read, each of a shape and range that cannot make
%   them fail or run for minutes. The fields are checked in an order in
%   which each check relies only on fields already checked (the sizes
%   before the elements placed in them).
  if ~(isstruct(model) && isscalar(model))
    error([caller ':badModel'], '%s: MODEL must be the struct that template_learn returns, not a %s', caller, class(model));
  end
  required = {'O', 'h', 'L', 'S', 'K', 'size', 'refX', 'refY', 'orientation', 'x', 'y', 'weight', 'offset', ...
              'filterScales', 'filterAspect', 'overlapThreshold', 'halfWindow', 'margin', 'floorFraction', ...
              'saturation', 'threshold', 'scoreThreshold', 'stamps'};
  for f = required
    if ~isfield(model, f{1})
      error([caller ':badModel'], '%s: MODEL has no field ''%s''; it must be the struct that template_learn returns', caller, f{1});
    end
  end
  whole = @(v, lo, hi) isnumeric(v) && isreal(v) && all(isfinite(v(:))) && all(v(:) == round(v(:))) && all(v(:) >= lo) && all(v(:) <= hi);
  real_in = @(v, lo, hi) isnumeric(v) && isreal(v) && all(isfinite(v(:))) && all(v(:) >= lo) && all(v(:) <= hi);
  scalar = @(v) isscalar(v);
  need(caller, 'O', scalar(model.O) && whole(model.O, 1, 64), 'a whole number of orientations in 1 .. 64');
  need(caller, 'h', scalar(model.h) && whole(model.h, 1, 50), 'a whole half-size in 1 .. 50');
  need(caller, 'L', scalar(model.L) && whole(model.L, 0, 50), 'a whole position shift in 0 .. 50');
  need(caller, 'S', scalar(model.S) && whole(model.S, 0, model.O), sprintf('a whole orientation shift in 0 .. O = %d', model.O));
  need(caller, 'K', scalar(model.K) && whole(model.K, 1, 10000), 'a whole number of elements in 1 .. 10000');
  edge = 2 * model.L + 2 * model.h + 3;
  need(caller, 'size', numel(model.size) == 2 && whole(model.size, edge, 4096), ...
       sprintf('the working size [X Y], two whole numbers in %d .. 4096', edge));
  X = model.size(1);
  Y = model.size(2);
  need(caller, 'refX', scalar(model.refX) && whole(model.refX, 1, X), sprintf('a whole row in 1 .. X = %d', X));
  need(caller, 'refY', scalar(model.refY) && whole(model.refY, 1, Y), sprintf('a whole column in 1 .. Y = %d', Y));
  elements = sprintf('K = %d', model.K);
  need(caller, 'orientation', is_elements(model.orientation, model.K) && whole(model.orientation, 0, model.O - 1), ...
       sprintf('%s whole numbers in 0 .. O-1 = %d', elements, model.O - 1));
  need(caller, 'x', is_elements(model.x, model.K) && whole(model.x, 1, X), sprintf('%s whole rows in 1 .. X = %d', elements, X));
  need(caller, 'y', is_elements(model.y, model.K) && whole(model.y, 1, Y), sprintf('%s whole columns in 1 .. Y = %d', elements, Y));
  need(caller, 'weight', is_elements(model.weight, model.K) && real_in(model.weight, -Inf, Inf), sprintf('%s finite doubles', elements));
  need(caller, 'offset', is_elements(model.offset, model.K) && real_in(model.offset, -Inf, Inf), sprintf('%s finite doubles', elements));
  need(caller, 'filterScales', isvector(model.filterScales) && numel(model.filterScales) <= 16 && real_in(model.filterScales, realmin, 16), ...
       'a non-empty vector of at most 16 positive finite filter scales');
  need(caller, 'filterAspect', scalar(model.filterAspect) && real_in(model.filterAspect, realmin, 100), 'a positive finite aspect');
  need(caller, 'overlapThreshold', scalar(model.overlapThreshold) && real_in(model.overlapThreshold, 0, 1), 'a number in 0 .. 1');
  need(caller, 'halfWindow', scalar(model.halfWindow) && whole(model.halfWindow, 0, 1000), 'a whole half window in 0 .. 1000');
  need(caller, 'margin', scalar(model.margin) && whole(model.margin, 1, 1000), 'a whole margin in 1 .. 1000');
  need(caller, 'floorFraction', scalar(model.floorFraction) && real_in(model.floorFraction, 0, 1) && model.floorFraction < 1, ...
       'a fraction in [0, 1)');
  need(caller, 'saturation', scalar(model.saturation) && real_in(model.saturation, realmin, 1e6), 'a positive finite saturation level');
  need(caller, 'threshold', scalar(model.threshold) && real_in(model.threshold, -Inf, Inf), 'a finite real number');
  need(caller, 'scoreThreshold', scalar(model.scoreThreshold) && real_in(model.scoreThreshold, -Inf, Inf), 'a finite real number');
  side = 2 * model.h + 1;
  need(caller, 'stamps', iscell(model.stamps) && numel(model.stamps) == model.O && ...
       all(cellfun(@(s) isnumeric(s) && isreal(s) && isequal(size(s), [side side]), model.stamps)), ...
       sprintf('O = %d stamps of %d x %d', model.O, side, side));
  % A model learned before the appearance term has no picture: it detects
  % with its template alone, as it did when it was learned.
  if isfield(model, 'appearance')
    need(caller, 'appearance', isa(model.appearance, 'double') && isequal(size(model.appearance), [X Y]) && real_in(model.appearance, -Inf, Inf), ...
         sprintf('an X x Y = %d x %d finite double picture', X, Y));
  end
  % A model learned before the calibrated scores has no scoring: it
  % detects with scores standardised per photograph.
  if isfield(model, 'scoring')
    s = model.scoring;
    need(caller, 'scoring', isstruct(s) && isscalar(s) && all(isfield(s, {'weights', 'minContrast'})) && ...
         isnumeric(s.weights) && numel(s.weights) == 3 && real_in(s.weights, -Inf, Inf) && ...
         isscalar(s.minContrast) && real_in(s.minContrast, 0, 1), ...
         'a struct with weights (3 finite numbers) and minContrast (in 0 .. 1)');
  end
end

function ok = is_elements(v, K)
  ok = isa(v, 'double') && isvector(v) && numel(v) == K;
end

function need(caller, field, ok, what)
  if ~ok
    error([caller ':badModel'], '%s: MODEL.%s must be %s', caller, field, what);
  end
end
