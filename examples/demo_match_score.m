% DEMO_MATCH_SCORE  Score a 3-element template over two pooled images and report each peak.
X = [120 90]; Y = [100 110]; N = 2; O = 8;
rand('seed', 3);
R = alloc_map_grid(X, Y, O);
for k = 1:numel(R)
  R{k}(:) = rand(size(R{k}), 'single') * 0.2;
end
% Plant the template in image 2 around (40, 60): orientation 0 at (-6, 0),
% 2 at (0, 5), 5 at (6, -5) from the reference position.
R{2, 1}(34, 60) = 1; R{2, 3}(40, 65) = 1; R{2, 6}(46, 55) = 1;
P = alloc_map_grid(X, Y, O);
peak_pool(N, X, Y, O, 2, 1, R, P);
S = alloc_map_grid(X, Y, 1);
s = zeros(N, 1, 'single'); px = zeros(N, 1); py = zeros(N, 1);
t0 = tic;
match_score(N, X, Y, O, 3, [0 2 5], [-6 0 6], [0 5 -5], [1 1 1], [0.1 0.1 0.1], P, S, s, px, py, 0.3);
printf('match_score: scored 2 images in %.3f s; peaks %.3f at (%d, %d) and %.3f at (%d, %d) (template planted at (40, 60) in image 2)\n', ...
       toc(t0), s(1), px(1), py(1), s(2), px(2), py(2));
