% DEMO_ROTATE_CROP  Cut a rotated 250 x 250 patch out of a 400 x 400 image and report.
SW = 400; SH = 400; W = 250; H = 250; theta = 0.3;
[gx, gy] = ndgrid(1:SW, 1:SH);
S = zeros(SW, SH, 'single');
S(:) = single(mod(floor(gx / 25) + floor(gy / 25), 2));  % a checkerboard of 25-pixel squares
T = zeros(W, H, 'single');
t0 = tic;
rotate_crop(T, S, 200, 200, 125, 125, W, H, SW, SH, theta);
printf('rotate_crop: %d x %d patch from a %d x %d checkerboard at %.2f rad in %.3f s; centre value %g (source centre %g), %d of %d cells white\n', ...
       W, H, SW, SH, theta, toc(t0), T(125, 125), S(200, 200), nnz(T), numel(T));
