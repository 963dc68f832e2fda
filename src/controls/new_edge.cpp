/*
 * Maps each edge style to the platform's DrawEdge edge and flags through a table, and frames a
 * rectangle with them.
 */
#include "controls/new_edge.h"

namespace zpk {

NewEdge NewEdgeOf(TNewDrawEdgeStyle style) {
  static const NewEdge table[] = {
      {EDGE_RAISED, BF_RECT},            // deRaised
      {EDGE_SUNKEN, BF_RECT},            // deSunken
      {EDGE_RAISED, BF_RECT | BF_SOFT},  // deSoftRaised
      {EDGE_SUNKEN, BF_RECT | BF_SOFT},  // deSoftSunken
      {BDR_RAISEDINNER, BF_RECT},        // deThinRaised
      {BDR_SUNKENOUTER, BF_RECT},        // deThinSunken
  };
  // The rows follow the enum's order, so the style is its index.
  return table[style];
}

void NewDrawEdge(HDC dc, RECT rect, TNewDrawEdgeStyle style) {
  NewEdge e = NewEdgeOf(style);
  DrawEdge(dc, &rect, e.edge, e.flags);
}

}  // namespace zpk
