// The random warp envelope.
#include "warp.h"

#include "block.h"
#include "random.h"
#include "suites.h"

// All eight draws are taken on every call, whatever the style turns out to be, so the random
// generator always advances by eight per warp.
void drawWarp(QvWarpDraw* warp) {
    // Scaling by 18 and truncating maps the draw onto styles 0 to 17; a draw of 0.06, for example,
    // gives 1.08 and so style 1.
    warp->style = static_cast<int16_t>(truncToInt(18.0f * randomDraw()));
    QvReal sign = randomSign();
    warp->bend = sign * randomDraw();
    sign = randomSign();
    warp->horizontal = sign * randomDraw();
    sign = randomSign();
    warp->vertical = sign * randomDraw();
    warp->rotate90 = randomDraw() > 0.5f ? 1 : 0;
}

QvErr makeWarpEnvelope(QvArtHandle art, QvArtHandle* envelope) {
    QV_REQUIRE_SUITE(sArt);
    QV_REQUIRE_SUITE(sEnvelope);
    QvArtHandle shape = nullptr;
    // The duplicate becomes the envelope's shape below. If duplication fails, the error returns
    // before the envelope suite is used.
    QvErr error = sArt->DuplicateArt(art, kQvPlaceAboveAll, art, &shape);
    if (error != kQvNoErr) return error;
    QvEnvelopeOptions options = {0, 50};
    QvArtHandle arts[1] = {art};
    return sEnvelope->MakeEnvelope(arts, 1, shape, &options, envelope);
}

QvErr applyWarp(QvArtHandle envelope, const QvWarpDraw* warp) {
    // The range check comes before the suite check, so a style of 0 or 17 returns no error even
    // without the envelope suite.
    if (warp->style < kQvFirstWarpStyle || warp->style > kQvLastWarpStyle) return kQvNoErr;
    QV_REQUIRE_SUITE(sEnvelope);
    return sEnvelope->SetEnvelopeWarp(envelope, warp->style, warp->bend, warp->horizontal,
                                      warp->vertical, warp->rotate90);
}

QvErr warpRandomly(QvArtHandle art) {
    QvArtHandle envelope = nullptr;
    // The envelope is made before any draw, so a failure here leaves the generator untouched.
    QvErr error = makeWarpEnvelope(art, &envelope);
    if (error != kQvNoErr) return error;
    QvWarpDraw warp;
    drawWarp(&warp);
    return applyWarp(envelope, &warp);
}
