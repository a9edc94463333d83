function img = smooth_noise(R, C, seed)
%SMOOTH_NOISE  An R x C image of smooth grey noise around 0.3, from SEED.
  randn('state', seed);
  img = conv2(randn(R + 4, C + 4), ones(5) / 25, 'valid') * 0.15 + 0.3;
end
