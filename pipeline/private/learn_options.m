function table = learn_options()
%LEARN_OPTIONS  TEMPLATE_LEARN's options: {name, default, kind, low, high}.
%   One row per option, in the order of TEMPLATE_LEARN's help; the kinds
%   are CHECKED_OPTIONS'. 'background' (photographs or a folder) and the
%   shapes of 'workingSize' and 'halfWindow' are checked by TEMPLATE_LEARN.
  table = {
    'orientations',      8,     'integer', 1, 64;
    'elements',          60,    'integer', 1, 10000;
    'positionShift',     2,     'integer', 0, 50;
    'orientationShift',  1,     'integer', 0, 64;
    'halfSize',          6,     'integer', 1, 50;
    'workingSize',       [],    'reals',   1, 4096;
    'mirror',            true,  'flag',    0, 1;
    'background',        '',    'any',     [], [];
    'backgroundPatches', 48,    'integer', 1, 100000;
    'halfWindow',        [],    'reals',   1, 1000;
    'floorFraction',     0.01,  'real',    0, 0.99;
    'minContrast',       0.02,  'real',    0, 1;
    'falseAlarms',       1,     'real',    0, 1e6;
    'thresholdTail',     20,    'real',    0, 1e6;
    'validationScenes',  2,     'integer', 1, 20;
    'elementRounds',     2,     'integer', 0, 10;
    'seed',              1,     'integer', 0, 2^31};
end
