// hog_peer: the HOG sliding-window detector that users pick instead of ours,
// trained and run as dlib's simple-object-detector recipe does it, so that the
// benchmark can measure both on the same examples and photographs.
//
//   hog_peer train LIST DETECTOR [--C 5] [--epsilon 0.01] [--threads 4]
//                                [--window-area 6400] [--upsample-limit 2]
//   hog_peer detect DETECTOR [--threshold T] [--upsample N] [--repeat R]
//                            [--max M] FILE...
//   hog_peer detect DETECTOR [options] @LIST       (one file name a line)
//   hog_peer time DETECTOR [options] FILE... | @LIST
//
// LIST (train) has one training image a line: its file name, then the boxes
// of the objects in it, four numbers each (x y width height, x the column and
// y the row of the top-left corner in MATLAB's convention, the pixel (1, 1)
// being [0.5 0.5 1 1]); a line with a file name alone is an image without
// the object (a negative image: every window of it is a false alarm). Images
// are read as grey, as the recipe reads them.
//
// The recipe (dlib's train_simple_object_detector): a scan_fhog_pyramid with
// pyramid_down<6>; a detection window of the examples' mean proportions,
// scaled to --window-area pixels (80 x 80 by default); every image (examples
// and negative images alike) upsampled by 2 until the scanner can reach every
// box, at most --upsample-limit times; structural_object_detection_trainer
// with C and epsilon as given. The detector is saved with the number of
// upsamplings, and detection upsamples each photograph as many times (so the
// smallest object found is the window over 2^upsamplings).
//
// detect prints CSV, one line a detection, best first:
//   file,x,y,width,height,score,seconds
// with the box in the same convention as above, score the detector's
// decision value (its default threshold is 0: a detection is reported when
// the score exceeds --threshold, default 0), and seconds the median over
// --repeat runs of the detection alone (upsampling, the feature pyramid, the
// scan and the non-maximum suppression; not the reading of the file). A file
// without detections prints one line with empty box and score fields. --max
// keeps at most M detections per file (all by default).
//
// time runs the same detection and prints, one line a file,
//   file,rows,columns,upsample,seconds,detections,peak_rss_mb
// with the process's peak resident memory after that file (getrusage; it
// only grows, so time one file a call to see each file's own).
//
// dlib's detector runs on one thread.

#include <dlib/data_io.h>
#include <dlib/image_io.h>
#include <dlib/image_processing.h>
#include <dlib/image_transforms.h>
#include <dlib/svm_threaded.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>

using namespace dlib;

typedef scan_fhog_pyramid<pyramid_down<6> > scanner_type;
typedef object_detector<scanner_type> detector_type;

namespace {

// A MATLAB-convention box [x y w h] as dlib's inclusive pixel rectangle.
rectangle to_rectangle(double x, double y, double w, double h)
{
    const long left = std::lround(x - 0.5);
    const long top = std::lround(y - 0.5);
    return rectangle(left, top, left + std::max(1L, std::lround(w)) - 1, top + std::max(1L, std::lround(h)) - 1);
}

void usage()
{
    std::cerr << "usage: hog_peer train LIST DETECTOR [--C 5] [--epsilon 0.01] [--threads 4] [--window-area 6400] [--upsample-limit 2]\n"
                 "       hog_peer detect|time DETECTOR [--threshold 0] [--upsample N] [--repeat 1] [--max M] FILE... | @LIST\n";
}

bool any_boxes(const std::vector<std::vector<rectangle> >& boxes)
{
    for (const auto& b : boxes)
        if (!b.empty())
            return true;
    return false;
}

// The detection window: the mean width and height of the boxes, scaled to
// about AREA pixels.
void window_size(const std::vector<std::vector<rectangle> >& boxes, double area, unsigned long& width, unsigned long& height)
{
    double sw = 0, sh = 0;
    long n = 0;
    for (const auto& image : boxes)
        for (const auto& b : image) {
            sw += b.width();
            sh += b.height();
            ++n;
        }
    const double mw = sw / n, mh = sh / n;
    const double scale = std::sqrt(area / (mw * mh));
    width = std::max(1UL, static_cast<unsigned long>(mw * scale + 0.5));
    height = std::max(1UL, static_cast<unsigned long>(mh * scale + 0.5));
}

int train(int argc, char** argv)
{
    if (argc < 4) {
        usage();
        return 2;
    }
    const std::string listName = argv[2], outName = argv[3];
    double C = 5, epsilon = 0.01, area = 80 * 80;
    unsigned long threads = 4, upsampleLimit = 2;
    for (int k = 4; k + 1 < argc; k += 2) {
        const std::string o = argv[k];
        const double v = std::atof(argv[k + 1]);
        if (o == "--C") C = v;
        else if (o == "--epsilon") epsilon = v;
        else if (o == "--threads") threads = static_cast<unsigned long>(v);
        else if (o == "--window-area") area = v;
        else if (o == "--upsample-limit") upsampleLimit = static_cast<unsigned long>(v);
        else {
            std::cerr << "hog_peer: unknown option " << o << "\n";
            return 2;
        }
    }
    std::ifstream list(listName);
    if (!list) {
        std::cerr << "hog_peer: cannot read " << listName << "\n";
        return 1;
    }
    dlib::array<array2d<unsigned char> > images;
    std::vector<std::vector<rectangle> > boxes;
    std::string line;
    while (std::getline(list, line)) {
        std::istringstream in(line);
        std::string file;
        if (!(in >> file))
            continue;
        std::vector<rectangle> b;
        double x, y, w, h;
        while (in >> x >> y >> w >> h)
            b.push_back(to_rectangle(x, y, w, h));
        images.resize(images.size() + 1);
        load_image(images[images.size() - 1], file);
        boxes.push_back(b);
    }
    if (!any_boxes(boxes)) {
        std::cerr << "hog_peer: " << listName << " holds no boxes\n";
        return 1;
    }
    scanner_type scanner;
    unsigned long width, height;
    window_size(boxes, area, width, height);
    scanner.set_detection_window_size(width, height);
    structural_object_detection_trainer<scanner_type> trainer(scanner);
    trainer.set_num_threads(threads);
    trainer.set_c(C);
    trainer.set_epsilon(epsilon);

    // Upsample until the scanner can produce every box, at most upsampleLimit times.
    unsigned long upsample = 0;
    std::vector<std::vector<rectangle> > kept(boxes);
    std::vector<std::vector<rectangle> > removed = remove_unobtainable_rectangles(trainer, images, kept);
    while (any_boxes(removed) && upsample < upsampleLimit) {
        upsample_image_dataset<pyramid_down<2> >(images, boxes);
        ++upsample;
        kept = boxes;
        removed = remove_unobtainable_rectangles(trainer, images, kept);
    }
    if (any_boxes(removed)) {
        std::cerr << "hog_peer: some boxes cannot be reached by a " << width << " x " << height
                  << " window even after " << upsample << " upsamplings\n";
        return 1;
    }
    long count = 0;
    for (const auto& b : boxes)
        count += static_cast<long>(b.size());
    std::cerr << "hog_peer: " << images.size() << " images, " << count << " boxes, window " << width << " x " << height
              << ", upsampled " << upsample << " times, C " << C << ", epsilon " << epsilon << "\n";
    const auto t0 = std::chrono::steady_clock::now();
    detector_type detector = trainer.train(images, boxes);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::ofstream out(outName, std::ios::binary);
    serialize(detector, out);
    serialize(upsample, out);
    serialize(width, out);
    serialize(height, out);
    if (!out) {
        std::cerr << "hog_peer: cannot write " << outName << "\n";
        return 1;
    }
    std::cerr << "hog_peer: trained in " << seconds << " s, " << num_separable_filters(detector) << " separable filters\n";
    return 0;
}

double peak_rss_mb()
{
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;  // kilobytes on Linux
}

int detect(int argc, char** argv, bool timing)
{
    if (argc < 4) {
        usage();
        return 2;
    }
    const std::string modelName = argv[2];
    double threshold = 0;
    long upsampleOverride = -1, repeat = 1, maxDetections = -1;
    std::vector<std::string> files;
    for (int k = 3; k < argc; ++k) {
        const std::string a = argv[k];
        if (a.size() > 2 && a[0] == '-' && a[1] == '-') {
            if (k + 1 >= argc) {
                usage();
                return 2;
            }
            const double v = std::atof(argv[++k]);
            if (a == "--threshold") threshold = v;
            else if (a == "--upsample") upsampleOverride = static_cast<long>(v);
            else if (a == "--repeat") repeat = std::max(1L, static_cast<long>(v));
            else if (a == "--max") maxDetections = static_cast<long>(v);
            else {
                std::cerr << "hog_peer: unknown option " << a << "\n";
                return 2;
            }
        } else if (a[0] == '@') {
            std::ifstream list(a.substr(1));
            std::string line;
            while (std::getline(list, line))
                if (!line.empty())
                    files.push_back(line);
        } else {
            files.push_back(a);
        }
    }
    detector_type detector;
    unsigned long upsample = 0, width = 0, height = 0;
    {
        std::ifstream in(modelName, std::ios::binary);
        if (!in) {
            std::cerr << "hog_peer: cannot read " << modelName << "\n";
            return 1;
        }
        deserialize(detector, in);
        deserialize(upsample, in);
        deserialize(width, in);
        deserialize(height, in);
    }
    if (upsampleOverride >= 0)
        upsample = static_cast<unsigned long>(upsampleOverride);
    if (timing)
        std::printf("file,rows,columns,upsample,seconds,detections,peak_rss_mb\n");
    else
        std::printf("file,x,y,width,height,score,seconds\n");
    for (const std::string& file : files) {
        array2d<unsigned char> img;
        load_image(img, file);
        std::vector<rect_detection> dets;
        std::vector<double> times;
        for (long r = 0; r < repeat; ++r) {
            const auto t0 = std::chrono::steady_clock::now();
            array2d<unsigned char> big;
            const array2d<unsigned char>* scan = &img;
            if (upsample > 0) {
                assign_image(big, img);
                for (unsigned long u = 0; u < upsample; ++u)
                    pyramid_up(big);
                scan = &big;
            }
            dets.clear();
            detector(*scan, dets, threshold);
            times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        }
        std::sort(times.begin(), times.end());
        const double seconds = times[times.size() / 2];
        std::sort(dets.begin(), dets.end(), [](const rect_detection& a, const rect_detection& b) {
            return a.detection_confidence > b.detection_confidence;
        });
        if (maxDetections >= 0 && static_cast<long>(dets.size()) > maxDetections)
            dets.resize(static_cast<size_t>(maxDetections));
        if (timing) {
            std::printf("%s,%ld,%ld,%lu,%.5f,%zu,%.1f\n", file.c_str(), img.nr(), img.nc(), upsample, seconds,
                        dets.size(), peak_rss_mb());
            std::fflush(stdout);
            continue;
        }
        if (dets.empty())
            std::printf("%s,,,,,,%.5f\n", file.c_str(), seconds);
        for (const rect_detection& d : dets) {
            // Back to the photograph's pixels, as the training boxes were
            // taken up: the box's pixel edges (dlib's rectangles hold the
            // first and last pixel) through the 2:1 pyramid's own mapping,
            // once per upsampling; MATLAB's coordinates are one more than
            // dlib's 0-based ones.
            const rectangle& r = d.rect;
            drectangle b(r.left() - 0.5, r.top() - 0.5, r.right() + 0.5, r.bottom() + 0.5);
            for (unsigned long u = 0; u < upsample; ++u)
                b = pyramid_down<2>().rect_down(b);
            const double x = b.left() + 1, y = b.top() + 1, w = b.right() - b.left(), h = b.bottom() - b.top();
            std::printf("%s,%.2f,%.2f,%.2f,%.2f,%.5f,%.5f\n", file.c_str(), x, y, w, h,
                        d.detection_confidence, seconds);
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        if (argc >= 2 && std::string(argv[1]) == "train")
            return train(argc, argv);
        if (argc >= 2 && std::string(argv[1]) == "detect")
            return detect(argc, argv, false);
        if (argc >= 2 && std::string(argv[1]) == "time")
            return detect(argc, argv, true);
        usage();
        return 2;
    } catch (std::exception& e) {
        std::cerr << "hog_peer: " << e.what() << "\n";
        return 1;
    }
}
