function restore = fft_one_thread()
%FFT_ONE_THREAD  Run Octave's FFTs on one thread until RESTORE is cleared.
%   RESTORE = FFT_ONE_THREAD() sets FFTW's thread count to 1 and returns an
%   onCleanup object that sets it back when it is cleared (at the latest
%   when the calling function returns). With another thread count FFTW
%   plans some lengths (90, 96, 120 among them) with other algorithms, and
%   fft2 rounds differently: the filter energies, and every figure learned
%   or detected from them, would change with the number of cores Octave
%   sees (its default thread count; taskset and OMP_NUM_THREADS lower it).
%   One thread gives the same bits on every machine size, and is as quick
%   here on arrays of this size. In MATLAB, or an Octave without FFTW
%   threads, it does nothing and RESTORE is empty.
%
%   See also FILTER_ENERGY_PADDED.
  restore = [];
  if exist('OCTAVE_VERSION', 'builtin') && exist('fftw') == 3 %#ok<EXIST>
    threads = fftw('threads');
    if threads ~= 1
      fftw('threads', 1);
      restore = onCleanup(@() fftw('threads', threads));
    end
  end
end
