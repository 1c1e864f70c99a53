#!/usr/bin/env python3
"""Turns a TensorFlow.js graph model (model.json + weight files) into a frozen TensorFlow GraphDef
(.pb) that OpenCV's DNN module reads.

    tfjs_to_pb.py MODEL.json OUTPUT.pb OUTPUT_NODE

Only the nodes OUTPUT_NODE depends on are kept. The weights become Const tensors (float16 ones
widened to float32). Grappler's fused convolutions, which OpenCV does not know, are split back into
the convolution, its BiasAdd and its activation; the last keeps the fused node's name. Standard
library only: the protobuf wire format is written by hand. The output is the same for the same
input, byte for byte, so its hash can be recorded.
"""
import base64
import json
import struct
import sys
from pathlib import Path

DTYPES = {"DT_FLOAT": 1, "DT_INT32": 3, "DT_BOOL": 10, "DT_INT64": 9, "DT_STRING": 7}
SIZES = {"float32": 4, "int32": 4, "float16": 2, "uint8": 1, "uint16": 2, "bool": 1}


def varint(n):
    n &= (1 << 64) - 1
    out = bytearray()
    while True:
        b = n & 0x7F
        n >>= 7
        if n:
            out.append(b | 0x80)
        else:
            out.append(b)
            return bytes(out)


def key(field, wire):
    return varint(field << 3 | wire)


def f_bytes(field, data):
    return key(field, 2) + varint(len(data)) + data


def f_int(field, n):
    return key(field, 0) + varint(int(n))


def f_float(field, x):
    return key(field, 5) + struct.pack("<f", float(x))


def shape(dims):
    return b"".join(f_bytes(2, f_int(1, d)) for d in dims)


def json_shape(s):
    if s.get("unknownRank"):
        return f_int(3, 1)
    return shape(int(d.get("size", 0)) for d in s.get("dim", []))


def tensor(dtype, dims, content):
    out = f_int(1, DTYPES[dtype]) + f_bytes(2, shape(dims))
    if dims or dtype not in ("DT_FLOAT", "DT_INT32"):
        return out + f_bytes(4, content)
    # OpenCV reads a scalar from the typed value field, not from the raw content.
    if dtype == "DT_FLOAT":
        return out + f_bytes(5, content)
    return out + f_bytes(7, varint(struct.unpack("<i", content)[0]))


def attr_value(v, weights_for=None):
    if "list" in v:
        l = v["list"]
        out = b""
        for s in l.get("s", []):
            out += f_bytes(2, base64.b64decode(s))
        if l.get("i"):
            out += f_bytes(3, b"".join(varint(int(i)) for i in l["i"]))
        if l.get("f"):
            out += f_bytes(4, b"".join(struct.pack("<f", float(x)) for x in l["f"]))
        if l.get("b"):
            out += f_bytes(5, b"".join(varint(int(bool(x))) for x in l["b"]))
        if l.get("type"):
            out += f_bytes(6, b"".join(varint(DTYPES[t]) for t in l["type"]))
        for s in l.get("shape", []):
            out += f_bytes(7, json_shape(s))
        return f_bytes(1, out)
    if "s" in v:
        return f_bytes(2, base64.b64decode(v["s"]))
    if "i" in v:
        return f_int(3, v["i"])
    if "f" in v:
        return f_float(4, v["f"])
    if "b" in v:
        return f_int(5, bool(v["b"]))
    if "type" in v:
        return f_int(6, DTYPES[v["type"]])
    if "shape" in v:
        return f_bytes(7, json_shape(v["shape"]))
    if "tensor" in v:
        return f_bytes(8, weights_for())
    raise SystemExit(f"unsupported attribute {v}")


def node(name, op, inputs, attrs):
    out = f_bytes(1, name.encode()) + f_bytes(2, op.encode())
    for i in inputs:
        out += f_bytes(3, i.encode())
    for k in sorted(attrs):
        out += f_bytes(5, f_bytes(1, k.encode()) + f_bytes(2, attrs[k]))
    return out


def load_weights(model, folder):
    """name -> (dtype, shape, little-endian content as the graph wants it)"""
    weights = {}
    for group in model["weightsManifest"]:
        data = b"".join((folder / p).read_bytes() for p in group["paths"])
        at = 0
        for w in group["weights"]:
            count = 1
            for d in w["shape"]:
                count *= d
            q = w.get("quantization")
            stored = q["dtype"] if q else w["dtype"]
            size = count * SIZES[stored]
            raw = data[at:at + size]
            if len(raw) != size:
                raise SystemExit(f"weights end early at {w['name']}")
            at += size
            if q and stored == "float16":
                raw = struct.pack(f"<{count}f", *struct.unpack(f"<{count}e", raw))
            elif q:
                raise SystemExit(f"unsupported quantization {q} for {w['name']}")
            dtype = {"float32": "DT_FLOAT", "int32": "DT_INT32", "bool": "DT_BOOL"}[w["dtype"]]
            weights[w["name"]] = (dtype, w["shape"], raw)
        if at != len(data):
            raise SystemExit("weight files longer than the manifest says")
    return weights


def convert(model_path, out_path, output):
    model = json.loads(Path(model_path).read_text())
    weights = load_weights(model, Path(model_path).parent)
    nodes = {n["name"]: n for n in model["modelTopology"]["node"]}

    keep, todo = set(), [output]
    while todo:
        name = todo.pop().lstrip("^").split(":")[0]
        if name in keep:
            continue
        if name not in nodes:
            raise SystemExit(f"no node {name}")
        keep.add(name)
        todo.extend(nodes[name].get("input", []))

    graph = []
    for n in model["modelTopology"]["node"]:
        if n["name"] not in keep:
            continue
        name, op, inputs = n["name"], n["op"], n.get("input", [])
        attrs = n.get("attr", {})

        def const_value(name=name):
            if name not in weights:
                raise SystemExit(f"no weights for {name}")
            return tensor(*weights[name])

        if op in ("_FusedConv2D", "FusedDepthwiseConv2dNative"):
            fused = [base64.b64decode(s).decode() for s in attrs["fused_ops"]["list"]["s"]]
            if fused[0] != "BiasAdd" or len(inputs) != 3 or any(f not in ("Relu", "Relu6") for f in fused[1:]):
                raise SystemExit(f"{name}: unsupported fusion {fused}")
            conv_op = "Conv2D" if op == "_FusedConv2D" else "DepthwiseConv2dNative"
            conv_attrs = {k: attr_value(v) for k, v in attrs.items()
                          if k in ("T", "strides", "padding", "data_format", "dilations")}
            conv_attrs.setdefault("T", attr_value({"type": "DT_FLOAT"}))
            t = {"T": conv_attrs["T"]}
            bias_name = name if len(fused) == 1 else name + "/BiasAdd"
            graph.append(f_bytes(1, node(name + "/conv", conv_op, inputs[:2], conv_attrs)))
            graph.append(f_bytes(1, node(bias_name, "BiasAdd", [name + "/conv", inputs[2]],
                                         {**t, "data_format": conv_attrs["data_format"]})))
            if len(fused) == 2:
                graph.append(f_bytes(1, node(name, fused[1], [bias_name], t)))
            continue
        converted = {k: attr_value(v, const_value) for k, v in attrs.items()
                     if not k.startswith("_")}
        graph.append(f_bytes(1, node(name, op, inputs, converted)))
    Path(out_path).write_bytes(b"".join(graph))


if __name__ == "__main__":
    if len(sys.argv) != 4:
        raise SystemExit(__doc__)
    convert(sys.argv[1], sys.argv[2], sys.argv[3])
