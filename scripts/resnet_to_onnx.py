#!/usr/bin/python3
"""Writes an ONNX graph that OpenCV's DNN module reads from the weights of a timm ResNet.

usage: resnet_to_onnx.py MODEL.safetensors OUT.onnx

The weights come as safetensors (an 8-byte header length, a JSON header naming each tensor's
dtype, shape and byte range, then the raw tensors). The graph is built here from the layer names
that timm uses: a 7x7 stem, four stages of basic blocks (ResNet-18/34) or bottlenecks
(ResNet-50 and larger; stride on the 3x3 convolution), global average pooling and the classifier.
Batch normalisation is folded into the convolution before it, so the graph holds only Conv, Relu,
MaxPool, Add, GlobalAveragePool, Flatten, Gemm and a final Sigmoid: the a1 weights were trained
with binary cross-entropy, so each class's sigmoid is the model's own probability that it is
seen. Input: 1 x 3 x 224 x 224 float RGB, normalised with ImageNet's mean and deviation. The output
is the same byte for byte for the same weights (Debian's python3-onnx and python3-numpy).
"""
import json
import struct
import sys

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

DTYPES = {"F32": np.float32, "F16": np.float16, "I64": np.int64}
BN_EPS = 1e-5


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

    def conv_bn(self, x, conv, bn, stride, relu):
        """Convolution `conv` followed by batch norm `bn`, folded into one Conv."""
        w = self.w[conv + ".weight"]
        scale = self.w[bn + ".weight"] / np.sqrt(self.w[bn + ".running_var"] + BN_EPS)
        bias = self.w[bn + ".bias"] - self.w[bn + ".running_mean"] * scale
        k = w.shape[2]
        y = self.op(
            "Conv",
            [x, self.const(conv + ".w", w * scale[:, None, None, None]), self.const(conv + ".b", bias)],
            conv,
            kernel_shape=[k, k],
            strides=[stride, stride],
            pads=[k // 2] * 4,
        )
        return self.op("Relu", [y], conv + ".relu") if relu else y


def block(g, x, prefix, stride, bottleneck):
    if bottleneck:
        y = g.conv_bn(x, prefix + ".conv1", prefix + ".bn1", 1, True)
        y = g.conv_bn(y, prefix + ".conv2", prefix + ".bn2", stride, True)
        y = g.conv_bn(y, prefix + ".conv3", prefix + ".bn3", 1, False)
    else:
        y = g.conv_bn(x, prefix + ".conv1", prefix + ".bn1", stride, True)
        y = g.conv_bn(y, prefix + ".conv2", prefix + ".bn2", 1, False)
    if prefix + ".downsample.0.weight" in g.w:
        x = g.conv_bn(x, prefix + ".downsample.0", prefix + ".downsample.1", stride, False)
    return g.op("Relu", [g.op("Add", [y, x], prefix + ".add")], prefix + ".relu")


def build(weights):
    g = Graph(weights)
    bottleneck = "layer1.0.conv3.weight" in weights
    x = g.conv_bn("input", "conv1", "bn1", 2, True)
    x = g.op("MaxPool", [x], "maxpool", kernel_shape=[3, 3], strides=[2, 2], pads=[1, 1, 1, 1])
    for stage in range(1, 5):
        i = 0
        while f"layer{stage}.{i}.conv1.weight" in weights:
            stride = 2 if stage > 1 and i == 0 else 1
            x = block(g, x, f"layer{stage}.{i}", stride, bottleneck)
            i += 1
    x = g.op("Flatten", [g.op("GlobalAveragePool", [x], "pool")], "flatten", axis=1)
    fc = weights["fc.weight"]
    x = g.op("Gemm", [x, g.const("fc.w", fc), g.const("fc.b", weights["fc.bias"])], "fc", transB=1)
    g.nodes.append(helper.make_node("Sigmoid", [x], ["output"], name="output"))
    graph = helper.make_graph(
        g.nodes,
        "resnet",
        [helper.make_tensor_value_info("input", TensorProto.FLOAT, [1, 3, 224, 224])],
        [helper.make_tensor_value_info("output", TensorProto.FLOAT, [1, fc.shape[0]])],
        g.inits,
    )
    # Opset 11 and IR version 6: what OpenCV 4.6's importer was written against.
    model = helper.make_model(graph, producer_name="vorl", opset_imports=[helper.make_opsetid("", 11)])
    model.ir_version = 6
    onnx.checker.check_model(model)
    return model


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__.split("\n\n")[1])
    model = build(read_safetensors(sys.argv[1]))
    with open(sys.argv[2], "wb") as f:
        f.write(model.SerializeToString())


if __name__ == "__main__":
    main()
