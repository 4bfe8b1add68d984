// ---------------------------------------------------------------- ISF long input ISF_INPUT_NAME
// The host parameter holds the index of the chosen label; the shader sees its VALUE.
const int isfLongValues_ISF_INPUT_NAME[ISF_VALUE_COUNT] = int[ISF_VALUE_COUNT](ISF_VALUES);
int isfLongValue_ISF_INPUT_NAME(float index)
{
    return isfLongValues_ISF_INPUT_NAME[clamp(int(index + 0.5), 0, ISF_VALUE_COUNT - 1)];
}
#define ISF_INPUT_NAME isfLongValue_ISF_INPUT_NAME(ISF_INPUT_NAME)
