// The wavelet tree (20 nodes) and the 64 subbands for an image size.
#include "src/formats/wsq/wsq.h"

namespace {

struct Region {
  int x, y, lenx, leny;
};

// The four quadrants (TL, TR, BL, BR) of a region split along x and y. The low
// part of a length n is (n + 1) / 2 long and comes first unless the axis is
// inverted, then the high part (n / 2) comes first.
void Quadrants(const Region& r, int invX, int invY, Region out[4]) {
  const int a = invX != 0 ? r.lenx / 2 : (r.lenx + 1) / 2;
  const int c = invY != 0 ? r.leny / 2 : (r.leny + 1) / 2;
  out[0] = {r.x, r.y, a, c};
  out[1] = {r.x + a, r.y, r.lenx - a, c};
  out[2] = {r.x, r.y + c, a, r.leny - c};
  out[3] = {r.x + a, r.y + c, r.lenx - a, r.leny - c};
}

Region RegionOf(const W_TREE& node) { return {node.x, node.y, node.lenx, node.leny}; }

void SetNode(W_TREE& node, const Region& r) {
  node.x = r.x;
  node.y = r.y;
  node.lenx = r.lenx;
  node.leny = r.leny;
}

// Quadrants of a node, split with its own flags.
void NodeQuadrants(const W_TREE* w_tree, int node, Region out[4]) {
  Quadrants(RegionOf(w_tree[node]), w_tree[node].inv_rw, w_tree[node].inv_cl, out);
}

void SetSubbands(Q_TREE* q_tree, int first, const Region* quads, int count) {
  for (int i = 0; i < count; ++i) q_tree[first + i] = {quads[i].x, quads[i].y, quads[i].lenx, quads[i].leny};
}

void build_w_tree(W_TREE* w_tree, int width, int height) {
  static const int kInvRows[] = {2, 4, 7, 9, 11, 13, 16, 18};
  static const int kInvCols[] = {3, 5, 8, 9, 12, 13, 17, 18};
  for (int i = 0; i < W_TREELEN; ++i) w_tree[i] = W_TREE{};
  for (int n : kInvRows) w_tree[n].inv_rw = 1;
  for (int n : kInvCols) w_tree[n].inv_cl = 1;
  SetNode(w_tree[0], {0, 0, width, height});
  // Children of each parent: the nodes placed on its TL, TR, BL, BR quadrant
  // (-1 where the quadrant is a subband or not transformed).
  static const int kChildren[][5] = {
      {0, 1, 2, 3, -1}, {1, 14, 4, 5, -1}, {4, 6, 7, 8, 9}, {5, 10, 11, 12, 13}, {14, 15, 16, 17, 18}, {15, 19, -1, -1, -1},
  };
  for (const auto& entry : kChildren) {
    Region quads[4];
    NodeQuadrants(w_tree, entry[0], quads);
    for (int q = 0; q < 4; ++q)
      if (entry[q + 1] >= 0) SetNode(w_tree[entry[q + 1]], quads[q]);
  }
}

void build_q_tree(const W_TREE* w_tree, Q_TREE* q_tree) {
  Region quads[4];
  NodeQuadrants(w_tree, 19, quads);
  SetSubbands(q_tree, 0, quads, 4);
  NodeQuadrants(w_tree, 15, quads);
  SetSubbands(q_tree, 4, quads + 1, 3);
  // Subbands 7..50: the quadrants of nodes 16, 17, 18, then 6..13.
  static const int kQuadNodes[] = {16, 17, 18, 6, 7, 8, 9, 10, 11, 12, 13};
  int k = 7;
  for (int node : kQuadNodes) {
    NodeQuadrants(w_tree, node, quads);
    SetSubbands(q_tree, k, quads, 4);
    k += 4;
  }
  NodeQuadrants(w_tree, 1, quads);
  SetSubbands(q_tree, 51, quads + 3, 1);
  NodeQuadrants(w_tree, 2, quads);
  SetSubbands(q_tree, 52, quads, 4);
  NodeQuadrants(w_tree, 3, quads);
  SetSubbands(q_tree, 56, quads, 4);
  // The finest diagonal detail (BR of node 0), split with both axes inverted.
  NodeQuadrants(w_tree, 0, quads);
  const Region detail = quads[3];
  Quadrants(detail, 1, 1, quads);
  SetSubbands(q_tree, 60, quads, 4);
}

}  // namespace

void build_wsq_trees(W_TREE* w_tree, int w_treelen, Q_TREE* q_tree, int q_treelen, int width, int height) {
  if (w_treelen < W_TREELEN || q_treelen < Q_TREELEN) return;
  build_w_tree(w_tree, width, height);
  build_q_tree(w_tree, q_tree);
}
