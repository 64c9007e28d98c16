/*
 * Gives TfrmOld as an empty class, included at most once.
 */
#pragma once
class TfrmOld {};
