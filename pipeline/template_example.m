function [model, scene, box] = template_example()
%TEMPLATE_EXAMPLE  A small template learned in a moment, and a scene that holds it.
%   [MODEL, SCENE, BOX] = TEMPLATE_EXAMPLE() learns a template of a
%   synthetic "T" (a bar over a stem, bright on smooth grey noise) from six
%   32 x 32 examples, calibrated on two noise backgrounds, with 10 elements:
%   a second's work that needs no data files. SCENE is a 96 x 96 grey
%   double image of that noise with the first example pasted in, and BOX
%   its box [x y width height] ([32.5 32.5 32 32]). The template functions'
%   own tests use it; it is also a quick way to try them:
%
%     [model, scene] = template_example();
%     dets = template_detect(model, scene, 'threshold', -Inf, 'maxDetections', 3);
%     imshow(template_draw(model, scene, dets));
%
%   See also TEMPLATE_LEARN, TEMPLATE_DETECT, TEMPLATE_DRAW.
  randn('state', 7); %#ok<RAND>
  ground = @(r, c) conv2(randn(r + 4, c + 4), ones(5) / 25, 'valid') * 0.15 + 0.3;
  [u, v] = ndgrid(1:32, 1:32);
  ink = double((abs(u - 18) < 10 & abs(v - 16.5) < 2.5) | (abs(u - 7) < 2.5 & abs(v - 16.5) < 11));
  examples = cell(1, 6);
  for k = 1:6
    examples{k} = ground(32, 32) .* (1 - ink) + 0.9 * ink;
  end
  background = {ground(96, 96), ground(96, 96)};
  model = template_learn(examples, 'elements', 10, 'halfSize', 3, 'positionShift', 1, 'workingSize', 32, ...
                         'background', background, 'backgroundPatches', 8, 'mirror', false);
  scene = ground(96, 96);
  scene(33:64, 33:64) = examples{1};
  box = [32.5 32.5 32 32];
end

%!test
%! [model, scene, box] = template_example();
%! dets = template_detect(model, scene, 'threshold', -Inf, 'maxDetections', 1);
%! found = dets(1, 1:4);
%! common = prod(max(0, min(found(1:2) + found(3:4), box(1:2) + box(3:4)) - max(found(1:2), box(1:2))));
%! assert(common / (prod(found(3:4)) + prod(box(3:4)) - common) >= 0.5);
