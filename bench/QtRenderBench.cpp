// The cost of painting a full 1080 x 1920 screen of 200 nodes (list rows of images, sprites, a
// texture and texts), against clearing the same image as the reference floor. The budget is half
// a frame at 120 fps: 4.15 ms. An unchanged frame of that screen costs only the digest check.

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "platform/Engine.h"
#include "platform/qt/QtRenderer.h"
#include "platform/qt/QtWallClock.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace {

using namespace nolvi;

Platform ClockOnly() {
    Platform p;
    p.wallClock = std::make_shared<QtWallClock>();
    return p;
}

TexturePtr Avatar() {
    QImage img(128, 128, QImage::Format_ARGB32);
    img.fill(QColor(200, 120, 40));
    QPainter p(&img);
    p.setBrush(QColor(40, 40, 40));
    p.drawEllipse(24, 24, 80, 80);
    p.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    auto t = std::make_shared<Texture>();
    t->encoded = png.toStdString();
    return t;
}

// 20 rows of 96 units, 10 nodes each: background, icon sprite, avatar texture, bar, bar fill,
// and five texts (name, detail, value, unit, rank).
struct Screen {
    Engine engine{ClockOnly()};
    QtRenderer renderer{engine};
    std::vector<Text*> values;

    Node& Box(Node* parent, float x, float y, float w, float h) {
        auto n = engine.CreateNode("n", parent);
        n->SetTopLeftRect({x, y, w, h});
        return *n;
    }
    Image& Fill(Node& n, Color c) {
        auto& i = n.AddComponent<Image>();
        i.color = c;
        return i;
    }
    Text& Label(Node& n, std::string s, float size, TextAlign a) {
        auto& t = n.AddComponent<Text>(std::move(s), size);
        t.alignment = a;
        return t;
    }

    Screen() {
        const TexturePtr avatar = Avatar();
        for (int row = 0; row < 20; ++row) {
            const float y = float(row) * 96;
            Node& bg = Box(nullptr, 0, y, 1080, 94);
            Fill(bg, row % 2 ? Color::Rgb(40, 40, 48) : Color::Rgb(48, 48, 58));
            Fill(Box(&bg, 12, 12, 72, 72), Color::Rgb(90, 140, 220)).sprite = "directions_bike";
            Fill(Box(&bg, 96, 12, 72, 72), Color::White()).texture = avatar;
            Fill(Box(&bg, 600, 70, 300, 12), Color::Rgb(20, 20, 20));
            Fill(Box(&bg, 600, 70, 300, 12), Color::Rgb(80, 200, 120)).fillAmount =
                float(row % 10) / 10.f;
            Label(Box(&bg, 180, 8, 400, 44), "Rider number " + std::to_string(row), 36,
                  TextAlign::Left);
            Label(Box(&bg, 180, 50, 400, 36), "Team Nolvi  ·  Alpine loop", 26, TextAlign::Left);
            values.push_back(&Label(Box(&bg, 600, 8, 200, 56), "250", 48, TextAlign::Right));
            Label(Box(&bg, 808, 20, 80, 40), "W", 30, TextAlign::Left);
            Label(Box(&bg, 900, 8, 168, 78), std::string("#").append(std::to_string(row + 1)), 44,
                  TextAlign::Center);
        }
    }
};

void BM_ClearReference(benchmark::State& state) {
    QImage image(1080, 1920, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter p(&image);
        p.fillRect(image.rect(), QColor(24, 24, 28));
        p.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_ClearReference)->Unit(benchmark::kMillisecond);

// Paints whether or not anything changed (Render alone would keep an unchanged picture).
void PaintInto(Screen& screen, QImage& image) {
    QPainter p(&image);
    screen.renderer.Paint(p, image.size());
}

void BM_RenderFullScreen200Nodes(benchmark::State& state) {
    Screen screen;
    screen.renderer.Render();  // decode the texture once, as a live screen would have
    QImage image(QtRenderer::kCanvasSize, QImage::Format_RGB32);
    for (auto _ : state) {
        PaintInto(screen, image);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["budget_ms"] = 4.15;
}
BENCHMARK(BM_RenderFullScreen200Nodes)->Unit(benchmark::kMillisecond);

// The same with every value text changing each frame, as live ride numbers do.
void BM_RenderFullScreen200NodesChangingValues(benchmark::State& state) {
    Screen screen;
    screen.renderer.Render();
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        for (std::size_t i = 0; i < screen.values.size(); ++i)
            screen.values[i]->text = std::to_string(150 + (frame * 7 + int(i) * 13) % 300);
        benchmark::DoNotOptimize(screen.renderer.Render().constBits());
    }
    state.counters["budget_ms"] = 4.15;
}
BENCHMARK(BM_RenderFullScreen200NodesChangingValues)->Unit(benchmark::kMillisecond);

// An unchanged frame of the same screen: the digest that tells the renderer nothing changed,
// against the full paint above.
void BM_UnchangedFullScreen200Nodes(benchmark::State& state) {
    Screen screen;
    screen.renderer.Render();
    const auto paints = screen.renderer.Paints();
    for (auto _ : state) benchmark::DoNotOptimize(screen.renderer.Render().constBits());
    if (screen.renderer.Paints() != paints) state.SkipWithError("an unchanged screen was painted");
}
BENCHMARK(BM_UnchangedFullScreen200Nodes)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
