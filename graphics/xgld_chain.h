#pragma once

// One- and two-joint chains of the GL back end: a chain root (and middle)
// turned so that the chain reaches towards the end's target position, the
// animated local rotations kept as offsets. The bone axis of every joint is
// its local X axis. Matrices follow graphics/xgld_math.h (16 floats,
// column-major, post-multiplication). The chain steps of the node
// evaluations (xggldChainStepMotion1/2, xggldNodeSolveChain1/2) belong with
// the node and pose evaluation that feeds them these solves.

// Law of cosines for a triangle with sides a, b, c: cos A between a and b,
// cos B between a and c, each clamped to [-1, 1] (sine 0 when clamped).
// A cosine without a value (0 / 0 from zero sides, or NaN input) gives the
// straight chain: cos A = 1, cos B = -1, sines 0.
void xggldTriangleCosines(float* sinA, float* cosA, float* sinB, float* cosB, float a, float b, float c);
// cos A only, by the same rule (no value: cos A = 1, sine 0).
void xggldTriangleCosine(float* sinA, float* cosA, float a, float b, float c);

// Turns m (m := m Rz m Ry) so that its X axis points at p, given in m's
// space. A point on the Z line turns about Y only; the origin leaves m as
// it is.
void xggldAimAxisX(float* m, const float* p);

// One-joint solve. On entry r holds the parent's matrix, la the root's local
// matrix, e the end's local matrix whose translation is the target in the
// base's space; on exit r is the root's matrix and e the end's, the end on
// the root's X axis at the scaled segment length. la is changed. A zero X
// scale in la is kept without dividing by it.
void xggldChainSolve1(float* r, float* la, float* e, float lenA);

// Two-joint solve: as above with the middle's local matrix lb and output m;
// bend (non-zero) chooses the side of the root's X axis on which the middle
// lies. Out of reach, the chain is straight and the end sits on the
// extension of the root-to-middle segment. la and lb are changed.
void xggldChainSolve2(float* r, float* la, float* m, float* lb, float* e, float lenA, float lenB, int bend);
