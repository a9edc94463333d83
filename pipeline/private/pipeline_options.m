function table = pipeline_options()
%PIPELINE_OPTIONS  RUN_PIPELINE's options: {name, default, kind, low, high}.
%   One row per option, in the order of RUN_PIPELINE's help; the kinds are
%   CHECKED_OPTIONS'. An empty 'dataDir' is the sample data's folder; the
%   default 'outDir' lies in the current folder at the time of the call.
  table = {
    'dataDir',           '',                                'text',    0, 0;
    'outDir',            fullfile(pwd, 'pipeline_out'),     'text',    0, 0;
    'orientations',      8,                                 'integer', 1, 64;
    'elements',          60,                                'integer', 1, 10000;
    'positionShift',     2,                                 'integer', 0, 50;
    'orientationShift',  1,                                 'integer', 0, 64;
    'halfSize',          6,                                 'integer', 1, 20;
    'trainFaces',        50,                                'integer', 2, 99;
    'testFaces',         Inf,                               'count',   1, Inf;
    'testNonfaces',      Inf,                               'count',   1, Inf;
    'backgroundPatches', 48,                                'integer', 1, 10000;
    'scenes',            6,                                 'integer', 0, 6;
    'facesPerScene',     3,                                 'integer', 1, 4;
    'cascade',           true,                              'flag',    0, 1;
    'seed',              1,                                 'integer', 0, 2^31;
    'verbose',           true,                              'flag',    0, 1};
end
