// A two-component integer hash in the manner of a permuted congruential generator (all arithmetic
// wraps), mapped to 0..1.
fn pcg2d(u: vec2<u32>) -> vec2<f32> {
    var v = u * 1664525u + 1013904223u;
    v.x += v.y * 1664525u;
    v.y += v.x * 1664525u;
    v = v ^ (v >> vec2<u32>(16u));
    v.x += v.y * 1664525u;
    v.y += v.x * 1664525u;
    v = v ^ (v >> vec2<u32>(16u));
    return vec2<f32>(v) * (1.0 / 4294967295.0);
}
