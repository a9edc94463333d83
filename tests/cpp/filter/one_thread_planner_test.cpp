// With FFTW's threads library in the process and its planner set to several
// threads (as Octave sets it), the tiles' plans are still made for one
// thread, and the planner's setting is put back afterwards.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <fftw3.h>

#include "filter/fft_plans.h"

namespace {

std::string planText(fftwf_plan plan) {
    char* text = fftwf_sprint_plan(plan);
    const std::string copy = text;
    std::free(text);
    return copy;
}

TEST(OneThreadPlanner, TilePlansIgnoreThePlannersThreads) {
    ASSERT_NE(fftwf_init_threads(), 0);
    fftwf_plan_with_nthreads(4);
    // The control: FFTW's own plan of that size is split over threads.
    float* real = static_cast<float*>(fftwf_malloc(sizeof(float) * 480 * 450));
    fftwf_complex* spectrum = static_cast<fftwf_complex*>(fftwf_malloc(sizeof(fftwf_complex) * 241 * 450));
    fftwf_plan threaded = fftwf_plan_dft_c2r_2d(450, 480, spectrum, real, FFTW_ESTIMATE);
    EXPECT_NE(planText(threaded).find("-thr-"), std::string::npos) << planText(threaded);
    fftwf_destroy_plan(threaded);
    fftwf_free(real);
    fftwf_free(spectrum);

    TilePlans plans;
    ASSERT_TRUE(tilePlans(480, 450, &plans));
    EXPECT_EQ(planText(plans.forward).find("-thr-"), std::string::npos) << planText(plans.forward);
    EXPECT_EQ(planText(plans.inverse).find("-thr-"), std::string::npos) << planText(plans.inverse);
    EXPECT_EQ(fftwf_planner_nthreads(), 4);
    fftwf_plan_with_nthreads(1);
}

}  // namespace
