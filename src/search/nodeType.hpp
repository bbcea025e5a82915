#pragma once

// Principal nodes search a real window and want exact results; scout nodes
// search a null window (beta = alpha + 1 at every call site).
enum NodeType { ScoutNode = 0, PrincipalNode = 1 };
