// Cost of drawing: one data-set page (the set with the most angle bins of the sample,
// with a covariance so the band is drawn) to PDF, SVG and PNG in memory, and a whole
// nine-page document like "pionfit plot --all" writes, to a real file.
#include <benchmark/benchmark.h>

#include <cairo-pdf.h>
#include <cairo-svg.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "analysis/objective.h"
#include "datafiles/forward.h"
#include "datafiles/las.h"
#include "datafiles/swpar.h"
#include "numerics/lmfit.h"
#include "plot/dataset.h"
#include "plot/layout.h"
#include "plot/output.h"
#include "plot/render.h"

namespace {

// The eight data sets of the sample, each with a small diagonal covariance.
std::vector<plot::DataSetInput> loadsets() {
    const std::string dir = PV_SAMPLE_DIR;
    datafiles::BinList bins;
    foundation::arrayinit(bins);
    // The || runs left to right, so the forward bins are read into the same list only after the
    // LAS file has loaded. Forward data that is not complete counts as a failure too, and either
    // failure ends the whole program.
    if (!datafiles::loadlas(dir + "/VeskTaLASdata.csv", bins) ||
        !datafiles::loadforward(dir + "/FW_TaResults", bins).complete) {
        std::fprintf(stderr, "plot_bench: no sample data under %s\n", dir.c_str());
        std::exit(1);
    }
    std::vector<plot::DataSetInput> sets;
    for (int gevc : datafiles::momenta)
        for (int sign = 0; sign < 2; ++sign) {
            plot::DataSetInput in;
            in.gevc = gevc;
            in.sign = sign;
            for (std::uint32_t i = 0; i < bins.count; ++i)
                if (analysis::binselected(bins[i], gevc, sign, 0)) in.bins.push_back(bins[i]);
            in.params = datafiles::loadswpar(dir + "/FW_TaResults", gevc, sign);
            in.source = "the data set's parameter file";
            // A set without parameters is still added, just with no fit and no quality, so the
            // result has one entry for each momentum and sign, sign 0 first.
            if (in.params) {
                auto fit = std::make_shared<numerics::FitResult>();
                fit->params.assign(in.params->begin(), in.params->end());
                fit->haserrors = true;
                fit->covariance =
                    numerics::Matrix(datafiles::nmodelparams, datafiles::nmodelparams);
                for (int k = 0; k < datafiles::nmodelparams; ++k) {
                    // The standard error is one per cent of the parameter: a value of 2.0 gives e
                    // = 0.02 and a variance of 0.0004 on the diagonal.
                    const double e = 0.01 * (*in.params)[std::size_t(k)];
                    fit->covariance[k][k] = e * e;
                }
                in.fit = fit;
                // Fixed sample figures, not computed from the bins or the parameters.
                in.quality = plot::Quality{250.0, 240, 0.3};
            }
            sets.push_back(std::move(in));
        }
    return sets;
}

// Loads the sample on the first call and keeps it until the program ends. The vector is const, so
// references and pointers into it, like the one mostpanels returns, stay valid.
const std::vector<plot::DataSetInput>& sets() {
    static const std::vector<plot::DataSetInput> s = loadsets();
    return s;
}

// Makes the page of each set and compares panel counts. The strict > keeps the earlier of two
// equal sets, and the first set stands if no page has a panel. Nothing is remembered between
// calls, so each call makes the pages again.
const plot::DataSetInput& mostpanels() {
    const plot::DataSetInput* best = &sets().front();
    std::size_t most = 0;
    for (const plot::DataSetInput& in : sets()) {
        const std::size_t n = plot::makedatasetpage(in, false).panels.size();
        if (n > most) {
            most = n;
            best = &in;
        }
    }
    return *best;
}

// Stream callback for cairo that drops the bytes. Reporting success keeps cairo producing output,
// so encoding is timed without disk access; the closure is unused, hence the nullptr passed with
// it.
cairo_status_t discard(void*, const unsigned char*, unsigned int) {
    return CAIRO_STATUS_SUCCESS;
}

// The page of the set with the most panels at the default figure options, as the
// program makes it (layout included).
plot::Page mostpanelspage() {
    const plot::DataSetInput& in = mostpanels();
    return plot::datasetpage(in, plot::makedatasetpage(in, false), {}, false);
}

// Takes over the caller's reference to the surface and releases it, so a surface created in the
// call needs no other owner. The drawing code works in page units; scale turns them into surface
// units, 1.0 for PDF and SVG.
void drawpage(cairo_surface_t* surface, const plot::Page& page, double scale) {
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, scale, scale);
    page.draw(cr, page.width, page.height);
    cairo_show_page(cr);
    cairo_destroy(cr);
    // PDF and SVG surfaces send their remaining output to the stream here, so this must stay
    // inside the timed call.
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
}

void BM_PagePdf(benchmark::State& state) {
    for (auto _ : state) {
        const plot::Page page = mostpanelspage();
        drawpage(cairo_pdf_surface_create_for_stream(discard, nullptr, page.width, page.height),
                 page, 1.0);
    }
}
BENCHMARK(BM_PagePdf)->Unit(benchmark::kMillisecond);

void BM_PageSvg(benchmark::State& state) {
    for (auto _ : state) {
        const plot::Page page = mostpanelspage();
        drawpage(cairo_svg_surface_create_for_stream(discard, nullptr, page.width, page.height),
                 page, 1.0);
    }
}
BENCHMARK(BM_PageSvg)->Unit(benchmark::kMillisecond);

// At the default 300 pixels per inch.
void BM_PagePng(benchmark::State& state) {
    // Page units are points, 72 to the inch, so 300 pixels per inch gives a scale of about 4.17
    // and 72 points become 300 pixels.
    const double scale = plot::FigureOptions{}.dpi / 72.0;
    for (auto _ : state) {
        const plot::Page page = mostpanelspage();
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, int(page.width * scale),
                                                        int(page.height * scale));
        cairo_surface_reference(s);
        drawpage(s, page, scale);
        cairo_surface_write_to_png_stream(s, discard, nullptr);
        cairo_surface_destroy(s);
    }
}
BENCHMARK(BM_PagePng)->Unit(benchmark::kMillisecond);

// Yields page and eight data-set pages into one PDF file, as --all writes it.
void BM_AllPagesPdfFile(benchmark::State& state) {
    const std::string path =
        (std::filesystem::temp_directory_path() / "plot_bench_all.pdf").string();
    std::vector<plot::YieldEntry> yields;
    // The same made-up yields serve each set and are prepared before the loop, outside the timing.
    for (const plot::DataSetInput& in : sets())
        yields.push_back({in.gevc, in.sign, 0.01, 0.012, 0.0004, 0.0005, 0.011, 0.0003});
    for (auto _ : state) {
        // The pages are made anew in each iteration, so the time covers layout as well as writing.
        std::vector<plot::Page> pages;
        pages.push_back(plot::yieldpage(yields, "", false, {}));
        for (const plot::DataSetInput& in : sets())
            pages.push_back(plot::datasetpage(in, plot::makedatasetpage(in, false), {}, false));
        if (plot::writepages(path, plot::Format::pdf, pages))
            state.SkipWithError("cannot write the PDF");
    }
    // Each iteration writes to the same path, so one removal after the loop is enough.
    std::filesystem::remove(path);
}
BENCHMARK(BM_AllPagesPdfFile)->Unit(benchmark::kMillisecond);

}  // namespace
