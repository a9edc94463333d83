function [scenes, truth] = blended_scenes(photographs, examples, perPhotograph, model, seed)
%BLENDED_SCENES  Scenes made of background photographs with examples blended in.
%   [SCENES, TRUTH] = BLENDED_SCENES(PHOTOGRAPHS, EXAMPLES, PERPHOTOGRAPH,
%   MODEL, SEED) makes PERPHOTOGRAPH scenes of each photograph (taken in
%   turn), each its larger side 4.8 times the working size MODEL.size,
%   with three of EXAMPLES blended in (BLEND_SCENE), and their boxes
%   TRUTH. The random state SEED makes them; the caller's random state is
%   left as it was.
  state = rand('state'); %#ok<RAND>
  rand('state', seed); %#ok<RAND>
  scenes = cell(1, perPhotograph * numel(photographs));
  truth = scenes;
  for k = 1:numel(scenes)
    photo = photographs{mod(k - 1, numel(photographs)) + 1};
    [scenes{k}, truth{k}] = blend_scene(photo, examples, 3, model.size(1), 4.8 * max(model.size));
  end
  rand('state', state); %#ok<RAND>
end
