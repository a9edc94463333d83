function table = detect_options()
%DETECT_OPTIONS  TEMPLATE_DETECT's options: {name, default, kind, low, high}.
%   One row per option, in the order of TEMPLATE_DETECT's help; the kinds
%   are CHECKED_OPTIONS'. 'threshold' defaults to the model's own and
%   'rotations' must hold an angle within +-2 pi: TEMPLATE_DETECT checks
%   those two itself.
  table = {
    'scales',        [],    'reals', 1e-3, 1e3;
    'rotations',     0,     'reals', -Inf, Inf;
    'threshold',     [],    'any',   [],   [];
    'normalize',     false, 'flag',  0,    1;
    'appearance',    0.5,   'real',  0,    1e3;
    'overlap',       0.3,   'real',  0,    1;
    'inside',        0.7,   'real',  0,    1;
    'maxDetections', 50,    'count', 0,    Inf;
    'tileSize',      1024,  'count', 1,    Inf};
end
