#!/usr/bin/python3
"""Writes an ONNX graph that OpenCV's DNN module reads from the weights of a timm ConvNeXt.

usage: convnext_to_onnx.py MODEL.safetensors OUT.onnx OUT.head

The weights come as safetensors (an 8-byte header length, a JSON header naming each tensor's
dtype, shape and byte range, then the raw tensors). The graph follows timm's layer names: a 4x4
stride-4 stem, four stages (a downsampling 2x2 convolution before each but the first), blocks of a
7x7 depthwise convolution, a layer norm over the channels, an MLP with GELU and a per-channel
scale, added to the block's input; global average pooling and a layer norm give the features.
The classifier on them (21,841 classes x 768) is written apart, as raw floats, and vorl applies it
itself: inside OpenCV its weights would be held three times while the network is read.

OpenCV 4.6 reads neither LayerNormalization nor Erf, so both are written with plain operators:
a mean over the channels is a 1x1 convolution to one channel with all weights 1/C, spread back
over the channels by a 1x1 convolution with weights 1 (OpenCV does not broadcast over channels),
taken from the input, squared, averaged the same way for the variance; and GELU is its tanh form
(within 1e-3 of the exact one). A norm's scale and shift, the blocks' per-channel scale and GELU's
factor one half are folded into the convolution after them. Input: 1 x 3 x 224 x 224 float RGB,
normalised with ImageNet's mean and deviation. The output is the same byte for byte for the same
weights (Debian's python3-onnx and python3-numpy).
"""
import json
import math
import struct
import sys

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

DTYPES = {"F32": np.float32, "F16": np.float16, "I64": np.int64}
LN_EPS = 1e-6
SIDE = 224


def read_safetensors(path):
    with open(path, "rb") as f:
        data = f.read()
    (n,) = struct.unpack("<Q", data[:8])
    header = json.loads(data[8 : 8 + n])
    base = 8 + n
    tensors = {}
    for name, t in header.items():
        if name == "__metadata__":
            continue
        begin, end = t["data_offsets"]
        a = np.frombuffer(data[base + begin : base + end], dtype=DTYPES[t["dtype"]])
        tensors[name] = a.reshape(t["shape"]).astype(np.float32) if t["dtype"] != "I64" else a
    return tensors


class Graph:
    def __init__(self, weights):
        self.w = weights
        self.nodes = []
        self.inits = []
        self.count = 0
        self.shared = {}

    def name(self, hint):
        self.count += 1
        return f"{hint}_{self.count}"

    def const(self, hint, array):
        n = self.name(hint)
        self.inits.append(numpy_helper.from_array(np.ascontiguousarray(array, dtype=np.float32), n))
        return n

    def op(self, kind, inputs, hint, **attrs):
        out = self.name(hint)
        self.nodes.append(helper.make_node(kind, inputs, [out], name=out, **attrs))
        return out

    def conv(self, x, hint, w, b, stride=1, pad=0, group=1):
        k = w.shape[2]
        return self.op(
            "Conv",
            [x, self.const(hint + ".w", w), self.const(hint + ".b", b)],
            hint,
            kernel_shape=[k, w.shape[3]],
            strides=[stride, stride],
            pads=[pad] * 4,
            group=group,
        )

    def once(self, hint, make):
        """A constant made once and used by every node that needs it (the norms' C x C weights)."""
        if hint not in self.shared:
            self.shared[hint] = self.const(hint, make())
        return self.shared[hint]

    def normalise(self, x, c, hint):
        """(x - mean) / sqrt(var + eps) over the channels, without the norm's own scale and shift."""
        mean = self.once(f"mean{c}", lambda: np.full((1, c, 1, 1), 1.0 / c, np.float32))
        spread = self.once(f"spread{c}", lambda: np.ones((c, 1, 1, 1), np.float32))
        zero1 = self.once("zero1", lambda: np.zeros(1, np.float32))
        zero = self.once(f"zero{c}", lambda: np.zeros(c, np.float32))

        def over_channels(v, what):  # the mean over the channels, in each of them again
            m = self.op("Conv", [v, mean, zero1], hint + "." + what, kernel_shape=[1, 1])
            return m, self.op("Conv", [m, spread, zero], hint + "." + what + "s", kernel_shape=[1, 1])

        d = self.op("Sub", [x, over_channels(x, "mean")[1]], hint + ".centre")
        var = over_channels(self.op("Mul", [d, d], hint + ".sq"), "var")[0]
        std = self.op("Sqrt", [self.op("Add", [var, self.once("eps", lambda: np.array([LN_EPS], np.float32))], hint + ".vareps")],
                      hint + ".std")
        std = self.op("Conv", [std, spread, zero], hint + ".stds", kernel_shape=[1, 1])
        return self.op("Div", [d, std], hint + ".norm")

    def affine(self, x, scale, shift, hint):
        """A norm's scale and shift on their own, as a depthwise 1x1 convolution."""
        return self.conv(x, hint, scale[:, None, None, None], shift, group=scale.shape[0])

    def scalar(self, hint, v):
        return self.const(hint, np.array([v], np.float32))

    def gelu2(self, x, hint):
        """2 * GELU(x) in its tanh form: x * (1 + tanh(a * (x + 0.044715 x^3)))."""
        a = math.sqrt(2 / math.pi)
        sq = self.op("Mul", [x, x], hint + ".sq")
        inner = self.op("Add", [self.op("Mul", [sq, self.scalar(hint + ".k", a * 0.044715)], hint + ".k3"),
                                self.scalar(hint + ".a", a)], hint + ".poly")
        t = self.op("Tanh", [self.op("Mul", [x, inner], hint + ".arg")], hint + ".tanh")
        return self.op("Mul", [x, self.op("Add", [t, self.scalar(hint + ".one", 1.0)], hint + ".1p")], hint + ".gelu")


def fold_norm_into(w, b, scale, shift):
    """Conv weights w (O, I, kh, kw) and bias b after a norm's scale and shift over I (no padding)."""
    return w * scale[None, :, None, None], b + (w * shift[None, :, None, None]).sum(axis=(1, 2, 3))


def block(g, x, p, c):
    w = g.w
    y = g.conv(x, p + ".dw", w[p + ".conv_dw.weight"], w[p + ".conv_dw.bias"], pad=3, group=c)
    y = g.normalise(y, c, p + ".ln")
    fc1 = w[p + ".mlp.fc1.weight"][:, :, None, None]
    fc1, b1 = fold_norm_into(fc1, w[p + ".mlp.fc1.bias"], w[p + ".norm.weight"], w[p + ".norm.bias"])
    y = g.gelu2(g.conv(y, p + ".fc1", fc1, b1), p + ".act")
    gamma = w[p + ".gamma"]
    fc2 = w[p + ".mlp.fc2.weight"][:, :, None, None] * (0.5 * gamma)[:, None, None, None]
    y = g.conv(y, p + ".fc2", fc2, w[p + ".mlp.fc2.bias"] * gamma)
    return g.op("Add", [y, x], p + ".add")


def build(weights):
    g = Graph(weights)
    w = weights
    x = g.conv("input", "stem", w["stem.0.weight"], w["stem.0.bias"], stride=4)
    c = w["stem.0.weight"].shape[0]
    x = g.affine(g.normalise(x, c, "stem.ln"), w["stem.1.weight"], w["stem.1.bias"], "stem.affine")
    stage = 0
    while f"stages.{stage}.blocks.0.conv_dw.weight" in w:
        p = f"stages.{stage}"
        if p + ".downsample.1.weight" in w:
            x = g.normalise(x, c, p + ".down.ln")
            dw, db = fold_norm_into(w[p + ".downsample.1.weight"], w[p + ".downsample.1.bias"],
                                    w[p + ".downsample.0.weight"], w[p + ".downsample.0.bias"])
            x = g.conv(x, p + ".down", dw, db, stride=2)
            c = dw.shape[0]
        i = 0
        while f"{p}.blocks.{i}.conv_dw.weight" in w:
            x = block(g, x, f"{p}.blocks.{i}", c)
            i += 1
        stage += 1
    x = g.normalise(g.op("GlobalAveragePool", [x], "pool"), c, "head.ln")
    g.nodes.append(helper.make_node("Flatten", [x], ["features"], name="features", axis=1))
    graph = helper.make_graph(
        g.nodes,
        "convnext",
        [helper.make_tensor_value_info("input", TensorProto.FLOAT, [1, 3, SIDE, SIDE])],
        [helper.make_tensor_value_info("features", TensorProto.FLOAT, [1, c])],
        g.inits,
    )
    # Opset 11 and IR version 6: what OpenCV 4.6's importer was written against.
    model = helper.make_model(graph, producer_name="vorl", opset_imports=[helper.make_opsetid("", 11)])
    model.ir_version = 6
    onnx.checker.check_model(model)
    return model


def head(weights):
    """The classifier's weights (classes x C) and then its biases, float32 little-endian, with the
    last norm's scale and shift folded in."""
    fc, fb = fold_norm_into(weights["head.fc.weight"][:, :, None, None], weights["head.fc.bias"],
                            weights["head.norm.weight"], weights["head.norm.bias"])
    return np.ascontiguousarray(fc[:, :, 0, 0], "<f4").tobytes() + np.ascontiguousarray(fb, "<f4").tobytes()


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__.split("\n\n")[1])
    weights = read_safetensors(sys.argv[1])
    with open(sys.argv[2], "wb") as f:
        f.write(build(weights).SerializeToString())
    with open(sys.argv[3], "wb") as f:
        f.write(head(weights))


if __name__ == "__main__":
    main()
