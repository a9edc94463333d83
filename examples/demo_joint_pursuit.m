% DEMO_JOINT_PURSUIT  Learn a 6-element template from 4 small images that
% share a few oriented bars, and report what was selected.
O = 8; L = 2; S = 1; K = 6; N = 4; X = 48; Y = 48; h = 3; T = 3;
rand('seed', 2);
R = alloc_map_grid(repmat(X, 1, N), repmat(Y, 1, N), O);
bars = [12 14 2; 30 20 6; 24 36 0];   % x, y, orientation of the shared bars
for i = 1:N
  for o = 1:O
    R{i, o}(:) = single(0.3 * rand(X, Y));
  end
  for b = 1:size(bars, 1)   % each image shows the bars a little shifted
    R{i, bars(b, 3) + 1}(bars(b, 1) + mod(i, 2), bars(b, 2) + floor(i / 3)) = 2;
  end
end
[dx, dy] = ndgrid(-2*h:2*h, -2*h:2*h);
masks = cell(O, O);
for k = 1:numel(masks)
  masks{k} = double(abs(dx) > h | abs(dy) > h);   % removes the responses near the element
end
stamps = cell(1, O);
for o = 1:O
  stamps{o} = ones(2*h + 1);
end
key = zeros(T, 1); key(:) = [0 1 2]; weight = zeros(T, 1); weight(:) = [0 1 1.5];
offset = zeros(T, 1); offset(:) = [0 -0.5 -1.5];
eo = zeros(K, 1); ex = zeros(K, 1); ey = zeros(K, 1); ew = zeros(K, 1); eoff = zeros(K, 1);
common = zeros(X, Y, 'single');
canvases = alloc_map_grid(repmat(X, 1, N), repmat(Y, 1, N), 1);
t0 = tic;
joint_pursuit(O, L, S, K, N, N, X, Y, R, h, masks, stamps, T, weight, key, offset, ...
              eo, ex, ey, ew, eoff, common, canvases);
first = [eo(1:3) ex(1:3) ey(1:3) round(ew(1:3) * 100) / 100];
printf('joint_pursuit: %d elements from %d images of %d x %d (O = %d) in %.3f s; the first three (orientation, x, y, weight): %s\n', ...
       K, N, X, Y, O, toc(t0), mat2str(first));
