function model = model_variant(model, which)
%MODEL_VARIANT  A learned model as learned ('as learned'), without its
%   picture ('no picture'), or without its calibration ('no calibration',
%   scored by the template alone): the variants the detector's tests run.
  switch which
    case 'no picture'
      model = rmfield(model, 'appearance');
    case 'no calibration'
      model = rmfield(model, 'scoring');
  end
end
