% DEMO_MIRROR_COLUMNS  Mirror a 1000 x 1000 matrix left to right, twice, and report.
R = 1000; C = 1000;
rand('seed', 2);
M = zeros(R, C, 'single');
M(:) = rand(R, C, 'single');
F = zeros(R, C, 'single');
t0 = tic;
mirror_columns(F, M, R, C);
elapsed = toc(t0);
G = zeros(R, C, 'single');
mirror_columns(G, F, R, C);
printf('mirror_columns: mirrored %d x %d in %.3f s; equals fliplr: %d; mirrored twice restores the input: %d\n', ...
       R, C, elapsed, isequal(F, fliplr(M)), isequal(G, M));
