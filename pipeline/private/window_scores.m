function [score, centre, deviation] = window_scores(model, mode, appearanceWeight, T, correlation, spread, stats)
%WINDOW_SCORES  The score of every window of one map, as TEMPLATE_DETECT ranks them.
%   [SCORE, CENTRE, DEVIATION] = WINDOW_SCORES(MODEL, MODE, APPEARANCEWEIGHT,
%   T, CORRELATION, SPREAD, STATS) scores the windows whose template
%   scores are T (single), their correlations with the mean example
%   CORRELATION and their grey levels' standard deviations SPREAD (double
%   maps of T's size). The ranking score of a window is (SCORE - CENTRE) /
%   DEVIATION; SCORE itself is increasing in it, so that local maxima can
%   be found on SCORE. MODE is
%     'calibrated'    the model's log-odds (CENTRE 0, DEVIATION 1), -Inf
%                     where SPREAD is below MODEL.scoring.minContrast
%     'template'      T itself (CENTRE 0, DEVIATION 1)
%     'standardised'  T, or with APPEARANCEWEIGHT above 0 the sum of the
%                     standardised T and APPEARANCEWEIGHT times the
%                     standardised correlation (single), standardised by
%                     the level's STATS for this angle (SCORE_STATISTICS)
  centre = 0;
  deviation = 1;
  switch mode
    case 'calibrated'
      % The log-odds of the model's logistic fit: the same numbers in
      % every photograph. A window whose grey levels hardly vary holds no
      % object however its equalized responses look.
      w = model.scoring.weights;
      score = w(1) * double(T) + w(2) * correlation + w(3);
      score(spread < model.scoring.minContrast) = -Inf;
    case 'template'
      score = T;
    otherwise
      % How far each place stands out from the rest of this photograph at
      % this scale and angle.
      score = T;
      if appearanceWeight > 0
        score = single((double(T) - stats.meanT) / stats.stdT + appearanceWeight * (correlation - stats.meanC) / stats.stdC);
      end
      centre = stats.centre;
      deviation = stats.deviation;
  end
end
