function template_check_model(model, caller)
%TEMPLATE_CHECK_MODEL  Fail unless MODEL is a template that TEMPLATE_LEARN made.
%   TEMPLATE_CHECK_MODEL(MODEL, CALLER) raises CALLER:badModel, naming the
%   first field that is missing or of the wrong shape, unless MODEL is a
%   scalar struct with every field that detection and drawing read.
  if ~(isstruct(model) && isscalar(model))
    error([caller ':badModel'], '%s: MODEL must be the struct that template_learn returns, not a %s', caller, class(model));
  end
  scalars = {'refX', 'refY', 'O', 'h', 'L', 'S', 'K', 'filterAspect', 'overlapThreshold', ...
             'halfWindow', 'margin', 'floorFraction', 'saturation', 'threshold', 'scoreThreshold'};
  vectors = {'orientation', 'x', 'y', 'weight', 'offset'};
  for f = [scalars, vectors, {'size', 'filterScales', 'stamps'}]
    if ~isfield(model, f{1})
      error([caller ':badModel'], '%s: MODEL has no field ''%s''; it must be the struct that template_learn returns', caller, f{1});
    end
  end
  for f = scalars
    v = model.(f{1});
    if ~(isnumeric(v) && isreal(v) && isscalar(v) && isfinite(v))
      error([caller ':badModel'], '%s: MODEL.%s must be a finite real number', caller, f{1});
    end
  end
  for f = vectors
    v = model.(f{1});
    if ~(isa(v, 'double') && isreal(v) && numel(v) == model.K && all(isfinite(v(:))))
      error([caller ':badModel'], '%s: MODEL.%s must hold K = %g finite doubles', caller, f{1}, model.K);
    end
  end
  if ~(isnumeric(model.size) && numel(model.size) == 2 && all(model.size >= 1))
    error([caller ':badModel'], '%s: MODEL.size must be the working size [X Y]', caller);
  end
  % A model learned before the appearance term has no picture: it detects
  % with its template alone, as it did when it was learned.
  if isfield(model, 'appearance') && ~(isa(model.appearance, 'double') && isreal(model.appearance) && isequal(size(model.appearance), model.size(:)') && all(isfinite(model.appearance(:))))
    error([caller ':badModel'], '%s: MODEL.appearance must be an X x Y double picture of the working size', caller);
  end
  if ~(iscell(model.stamps) && numel(model.stamps) == model.O)
    error([caller ':badModel'], '%s: MODEL.stamps must hold one stamp per orientation', caller);
  end
end
