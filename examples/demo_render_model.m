% DEMO_RENDER_MODEL  Draw a 4-element template re-fitted to one image and report.
X = 80; Y = 70; O = 8; h = 4;
rand('seed', 4);
R = alloc_map_grid(X, Y, O);
for k = 1:numel(R)
  R{k}(:) = rand(size(R{k}), 'single') * 0.1;
end
R{3}(31, 21) = 4;   % orientation 2 responds strongly one step along it from the element at (30, 20)
T = cell(1, O);
[gx, gy] = ndgrid(-h:h, -h:h);
for o = 1:O
  theta = (o - 1) * pi / O;   % a bar along the orientation
  T{o} = exp(-((gx * sin(theta) - gy * cos(theta)) .^ 2));
end
C = alloc_map_grid(X, Y, 1);
t0 = tic;
render_model(1, X, Y, O, 2, 1, h, R, T, 4, [2 0 4 6], [25 45 60 40], [15 30 50 55], C, 1, 5, 5);
printf('render_model: drew 4 elements (L = 2, S = 1, h = %d) in %.3f s; %d of %d canvas cells lit, brightest %.3f\n', ...
       h, toc(t0), nnz(C{1}), numel(C{1}), max(C{1}(:)));
