function model = bench_face_model()
%BENCH_FACE_MODEL  The main job's face model for the benchmarks that need one.
%   MODEL = BENCH_FACE_MODEL() loads the model saved in /tmp/face_model.mat
%   (variable model) where that file exists, so that repeated benchmark
%   runs skip the learning; else RUN_PIPELINE learns it (about 30 s, no
%   scenes, no cascade). The pipeline's folders must be on the path.
  if exist('/tmp/face_model.mat', 'file')
    model = load('/tmp/face_model.mat').model;
  else
    result = run_pipeline('outDir', tempname(), 'scenes', 0, 'cascade', false, 'verbose', false);
    model = result.model;
  end
end
