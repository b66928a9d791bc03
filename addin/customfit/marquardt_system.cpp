// The linearised system of the Marquardt iteration at the current
// parameters: the normal matrix of the model's central-difference
// derivatives, scaled to a unit diagonal and decomposed into eigenpairs
// (Marquardt, J. Soc. Indust. Appl. Math. 11 (1963) 431-441, with the
// scaling of section 3).
#include "customfit.h"

#include "numerics.h"

#include <cmath>

namespace zantiq::customfit {

void ModelGradient(int k, const double* p, double* g)
{
    const WORD np = ParameterCount;
    double* plus = Iteration.plus;
    double* minus = Iteration.minus;
    for (WORD i = 0; i < np; ++i) {
        plus[i] = p[i];
        minus[i] = p[i];
    }
    const double xk = Iteration.x[k];
    for (WORD i = 0; i < np; ++i) {
        // A negative parameter gives a negative step: still a central
        // difference.
        double h = p[i] != 0.0 ? p[i] * kDerivativeStep : kDerivativeStep;
        plus[i] = p[i] + h;
        minus[i] = p[i] - h;
        double up = EvaluateModel(k, plus, xk);
        double down = EvaluateModel(k, minus, xk);
        g[i] = (up - down) / h * 0.5;
        plus[i] = p[i];
        minus[i] = p[i];
    }
}

void NormalEquations()
{
    const WORD np = ParameterCount;
    double** n = Iteration.normal;
    double* q = Iteration.q;
    double* g = Iteration.gradient;
    const double* p = Iteration.current;
    Iteration.systemUsable = true;
    Iteration.unusableCause = kSystemUsable;
    ModelFailed = false;
    for (WORD i = 0; i < np; ++i) {
        for (WORD j = i; j < np; ++j)
            n[i][j] = 0.0;
        q[i] = 0.0;
    }
    for (WORD k = 0; k < PointCount; ++k) {
        ModelGradient(k, p, g);
        for (WORD i = 0; i < np && !ModelFailed; ++i) {
            for (WORD j = i; j < np; ++j)
                n[i][j] += g[i] * g[j];
            // The residual is taken once for each parameter, as the model
            // may answer differently from call to call.
            double r = EvaluateModel(k, p, Iteration.x[k]) - Iteration.y[k];
            q[i] += r * g[i];
        }
        // A derivative or residual the model could not give: no system.
        if (ModelFailed) {
            Iteration.systemUsable = false;
            Iteration.unusableCause = kModelFailedInSystem;
            return;
        }
    }
    for (WORD i = 0; i < np; ++i) {
        double s = std::sqrt(n[i][i]);
        Iteration.scaleFactors[i] = s;
        // A parameter the model does not depend on at any point; a scale
        // that is not finite would carry into every step.
        if ((s == 0.0 || !std::isfinite(s)) && Iteration.systemUsable) {
            Iteration.systemUsable = false;
            Iteration.unusableCause = s == 0.0 ? kZeroScaleFactor : kScaleNotFinite;
            Iteration.unusableParameter = i;
        }
        for (WORD j = 0; j < i; ++j)
            n[i][j] = n[j][i];
    }
}

void ScaleNormalMatrix()
{
    const WORD np = ParameterCount;
    const double* s = Iteration.scaleFactors;
    for (WORD i = 0; i < np; ++i) {
        for (WORD j = i; j < np; ++j) {
            Iteration.scaled[i][j] = Iteration.normal[i][j] / (s[j] * s[i]);
            Iteration.scaled[j][i] = Iteration.scaled[i][j];
        }
    }
}

void DecomposeScaledMatrix()
{
    const WORD np = ParameterCount;
    double** e = Iteration.eigenvectors;
    double** v = Iteration.rotation;
    for (WORD i = 0; i < np; ++i) {
        for (WORD j = 0; j < np; ++j)
            e[i][j] = Iteration.scaled[i][j];
    }
    numerics::JacobiEigen(e, v, Iteration.eigenvalues, np);
    // The solver gives eigenvector c as row c; E holds it as column c.
    for (WORD i = 0; i < np; ++i) {
        for (WORD c = 0; c < np; ++c)
            e[i][c] = v[c][i];
    }
}

void BuildMarquardtSystem()
{
    NormalEquations();
    if (!Iteration.systemUsable)
        return;
    ScaleNormalMatrix();
    DecomposeScaledMatrix();
}

}  // namespace zantiq::customfit
