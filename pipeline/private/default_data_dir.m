function d = default_data_dir()
%DEFAULT_DATA_DIR  The folder of the sample images that the pipeline uses.
%   D = DEFAULT_DATA_DIR() is the data folder of Debian's python3-skimage
%   package (the 25 x 25 face and non-face crops lfw_subset.npy and the
%   sample photographs), installed by scripts/install_deps.sh from
%   scripts/packages/main-data.txt. The environment variable PIPELINE_DATA_DIR,
%   when set, takes its place.
  d = getenv('PIPELINE_DATA_DIR');
  if isempty(d)
    d = '/usr/lib/python3/dist-packages/skimage/data';
  end
end
