// The channel-wise families on 16-bit lanes, written once for every register width: included
// inside a namespace that first defines Lanes, kPixels (pixels a register holds), RIP_WIDE and
// RIP_WIDE_RUN, and the lane operations below (BlendWide.h gives them for 256 and 512 bits):
//   Splat(v) Bytes(c) Zero()                16-bit and byte constants
//   Add16 Sub16 Add8 Sub8 MulLo16 MulHiU16 MulHrs16 MinU16 MaxU16 Abs8 Abs16 Xor And
//   ShiftRight16<n> ShiftRight32<n>
//   NegativeBytes(x)      all ones in each byte of x that is 128 or more
//   Sign16(p, s)          p, -p or 0 as the 16-bit lane of s is positive, negative or 0
//   PerLane(table)        a 16-byte shuffle table in every 128-bit lane
//   Shuffle(x, table)     bytes chosen within each 128-bit lane, 0 where the index has its top bit
//   UnpackLow8 UnpackHigh8 PackUS16      within each 128-bit lane
//   WhereZero16(w, v, x)  v in the lanes where x is 0, w elsewhere
//   Load(p) Store(p, v)   unaligned read, aligned write of kPixels pixels
// No include guard: each width includes it once.

// Div255Short on lanes below 65280, by the multiply-shift that is exact for every 16-bit x.
RIP_WIDE Lanes Div255(Lanes x) { return ShiftRight16<7>(MulHiU16(x, Splat(0x8081))); }
// Div255(x) >> 1.
RIP_WIDE Lanes HalfDiv255(Lanes x) { return ShiftRight16<8>(MulHiU16(x, Splat(0x8081))); }

// The bytes of one half of each 128-bit lane widened to 16-bit lanes; kDoubled repeats each
// byte in the top half, so that the lane is negative exactly where the byte is 128 or more, and
// zero only where it is 0.
template <bool kHigh, bool kDoubled = false>
RIP_WIDE Lanes Widen(Lanes bytes) {
    const Lanes top = kDoubled ? bytes : Zero();
    return kHigh ? UnpackHigh8(bytes, top) : UnpackLow8(bytes, top);
}

// The separable families as the step they share: d - b for the blend channel b, which MixChannel
// mixes in as d - ((d - b) * half + 16384) >> 15, the rounding multiply's own rounding
// (d + ((b - d) * half + 16383) >> 15 in the common loop). Each family first works out what it
// can on all the bytes at once (Prepare), then the gap on each half's 16-bit lanes.
template <UInt32 (*Blend)(UInt32, UInt32)>
struct Lanewise {
    struct Prepared {
        Lanes s;
    };
    RIP_WIDE static Prepared Prepare(Lanes, Lanes s) { return {s}; }
    template <bool kHigh>
    RIP_WIDE static Lanes Gap(Lanes d, const Prepared& b) {
        const Lanes s = Widen<kHigh>(b.s);
        if constexpr (Blend == Source) {
            return Sub16(d, s);
        } else if constexpr (Blend == Multiply) {
            return Sub16(d, ShiftRight16<8>(MulLo16(d, s)));
        } else if constexpr (Blend == Darken) {
            return Sub16(d, MinU16(d, s));
        } else if constexpr (Blend == Lighten) {
            return Sub16(d, MaxU16(d, s));
        } else {
            static_assert(Blend == Invert);
            return Sub16(Add16(d, d), Splat(255));
        }
    }
};

// Screen: b = 255 - (255 - s)(255 - d) / 255, so d - b = (255 - s)(255 - d) / 255 - (255 - d).
template <>
struct Lanewise<Screen> {
    struct Prepared {
        Lanes inverse;
    };
    RIP_WIDE static Prepared Prepare(Lanes, Lanes s) { return {Xor(s, Bytes(-1))}; }
    template <bool kHigh>
    RIP_WIDE static Lanes Gap(Lanes d, const Prepared& b) {
        const Lanes dInverse = Sub16(Splat(255), d);
        return Sub16(Div255(MulLo16(Widen<kHigh>(b.inverse), dInverse)), dInverse);
    }
};

// Overlay with the deciding channel x (the destination; the source for hard light) and the
// other y. Both branches are one product: 2x * y below 128, and (511 - 2x) * (255 - y) above,
// then 255 minus; on bytes, x at 128 or more is flipped to 255 - x, which makes 511 - 2x twice
// that plus one, and 255 - y is y flipped alike.
template <bool kSourceDecides>
struct Light {
    struct Prepared {
        Lanes factor, other, flip;
    };
    RIP_WIDE static Prepared Prepare(Lanes d, Lanes s) {
        const Lanes x = kSourceDecides ? s : d, y = kSourceDecides ? d : s;
        const Lanes flip = NegativeBytes(x);
        const Lanes e = Xor(x, flip);
        return {Sub8(Add8(e, e), flip), Xor(y, flip), flip};
    }
    template <bool kHigh>
    RIP_WIDE static Lanes Gap(Lanes d, const Prepared& b) {
        const Lanes p = Div255(MulLo16(Widen<kHigh>(b.factor), Widen<kHigh>(b.other)));
        return Sub16(d, Xor(p, Widen<kHigh>(b.flip)));
    }
};
template <>
struct Lanewise<Overlay> : Light<false> {};
template <>
struct Lanewise<HardLight> : Light<true> {};

// Soft light: b = d plus or minus p, half of |s - 128| times (255 - d) or d over 255, by the
// sign of s - 128; so d - b is p with the opposite sign. s ^ 127 is negative as a byte exactly
// where s is 128 or more; it is 0 only at s = 127, where p is 0.
template <>
struct Lanewise<SoftLight> {
    struct Prepared {
        Lanes base, distance, sign;
    };
    RIP_WIDE static Prepared Prepare(Lanes d, Lanes s) {
        const Lanes high = NegativeBytes(s);
        const Lanes distance = Abs8(Xor(s, Bytes(-128)));
        return {Xor(d, high), distance, Xor(s, Bytes(127))};
    }
    template <bool kHigh>
    RIP_WIDE static Lanes Gap(Lanes, const Prepared& b) {
        const Lanes p = HalfDiv255(MulLo16(Widen<kHigh>(b.base), Widen<kHigh>(b.distance)));
        return Sign16(p, Widen<kHigh, true>(b.sign));
    }
};

// Each word's top byte T as T * 257 in the low half of its 32 bits, the high half 0.
RIP_WIDE Lanes Top257(Lanes w) {
    const char z = char(0x80);
    return Shuffle(w, PerLane({3, 3, z, z, 7, 7, z, z, 11, 11, z, z, 15, 15, z, z}));
}

// The mask factor of Weight<V> from the source and destination words, in the low half of each
// pixel's 32 bits; 257 * (255 - T) is the complement of 257 * T.
template <Variant V>
RIP_WIDE Lanes MaskFactor(Lanes s, Lanes d) {
    using enum Variant;
    const Lanes ones = Splat(-1);
    const Lanes full = Splat(255);
    const Lanes S = ShiftRight32<24>(s), D = ShiftRight32<24>(d);
    if constexpr (V == unmask_norm) return Top257(d);
    if constexpr (V == unmask_inv) return Xor(Top257(d), ones);
    if constexpr (V == invmask_flat) return Top257(s);
    if constexpr (V == invmask_norm) return MulLo16(S, D);
    if constexpr (V == invmask_inv) return MulLo16(S, Sub16(full, D));
    if constexpr (V == mask_flat) return Xor(Top257(s), ones);
    if constexpr (V == mask_norm) return MulLo16(Sub16(full, S), D);
    if constexpr (V == mask_inv) return MulLo16(Sub16(full, S), Sub16(full, D));
}

// Weight<V> or FullWeight<V> on lanes.
template <class F, Variant V>
RIP_WIDE Lanes WeightOf(Lanes op, Lanes s, Lanes d) {
    if constexpr (V == Variant::unmask_flat) {
        return F::kFullOpacity ? Splat(-1) : op;
    } else {
        const Lanes factor = MaskFactor<V>(s, d);
        Lanes w = F::kFullOpacity ? factor : MulHiU16(op, factor);
        if constexpr (V == Variant::mask_flat && F::kOpaqueTakesOpacity) {
            w = WhereZero16(w, op, Top257(s));
        }
        return w;
    }
}

// One register of pixels: the weights are worked out once in the low half of each pixel's 32
// bits, then spread over the colour lanes of each pixel as the bytes are widened. The mask lane
// gets weight 0, which leaves the destination's mask byte as it is.
template <class F, Variant V>
RIP_WIDE Lanes Blend(Lanes d, Lanes s, Lanes op) {
    Lanes k = WeightOf<F, V>(op, s, d);
    if constexpr (kMixes<F>) k = ShiftRight16<1>(k);
    const char z = char(0x80);
    const Lanes wLow = Shuffle(k, PerLane({0, 1, 0, 1, 0, 1, z, z, 4, 5, 4, 5, 4, 5, z, z}));
    const Lanes wHigh = Shuffle(k, PerLane({8, 9, 8, 9, 8, 9, z, z, 12, 13, 12, 13, 12, 13, z, z}));
    const Lanes dLow = Widen<false>(d), dHigh = Widen<true>(d);
    Lanes low, high;
    if constexpr (kMixes<F>) {
        using L = Lanewise<F::kBlend>;
        const typename L::Prepared b = L::Prepare(d, s);
        low = Sub16(dLow, MulHrs16(L::template Gap<false>(dLow, b), wLow));
        high = Sub16(dHigh, MulHrs16(L::template Gap<true>(dHigh, b), wHigh));
    } else {
        low = Abs16(Sub16(dLow, MulHiU16(Widen<false>(s), wLow)));
        high = Abs16(Sub16(dHigh, MulHiU16(Widen<true>(s), wHigh)));
    }
    return PackUS16(low, high);
}

template <class F, Variant V>
RIP_WIDE_RUN void Run(UInt32* dst, const UInt32* src, int count, UInt32 op) {
    static_assert(!F::kSkipTransparent);
    constexpr int kLine = 16;  // pixels in a cache line
    static_assert(kLine % kPixels == 0);
    const int head = AlignedStart(dst, count);
    Span<F, V>(dst, src, 0, head, op);
    const Lanes opLanes = Splat(int(op));
    int i = head;
    // One destination cache line a step.
    for (; i + kLine <= count; i += kLine) {
        _mm_prefetch(reinterpret_cast<const char*>(dst + i) + kFetchAheadBytes, _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(src + i) + kFetchAheadBytes, _MM_HINT_T0);
        Lanes out[kLine / kPixels];
        for (int k = 0; k < kLine / kPixels; ++k)
            out[k] = Blend<F, V>(Load(dst + i + k * kPixels), Load(src + i + k * kPixels), opLanes);
        for (int k = 0; k < kLine / kPixels; ++k) Store(dst + i + k * kPixels, out[k]);
    }
    for (; i + kPixels <= count; i += kPixels)
        Store(dst + i, Blend<F, V>(Load(dst + i), Load(src + i), opLanes));
    Span<F, V>(dst, src, i, count, op);
}
